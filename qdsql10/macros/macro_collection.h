#pragma once
// CQdMacroCollection: the macro table of one project, looked up by name
// without regard to case. The expression solver asks it whether a text is a
// macro (Exists) and for the macro's text (Expand with the macro-argument
// dictionary: key 2 record ID, key 3 condition, key 4 revision history).

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/macros/macro.h"

namespace qd {

class CQdMacroCollection : public Object {
 public:
  CQdMacroCollection();
  ~CQdMacroCollection() override;
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // The macro of that name; null when there is none.
  Ref<CQdMacro> Item(const std::string& strMacroName) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(macros_->Count()); }
  // Raises the dictionary's error 32811 for a missing name.
  void Remove(const std::string& strMacroName);
  void RemoveAll() { macros_->RemoveAll(); }
  bool Exists(const std::string& strMacroName) const;
  Variant Items() const { return macros_->Items(); }
  Variant Keys() const { return macros_->Keys(); }

  // Library-internal: adds a macro under its name unless one of that name
  // (ignoring case) is already held; false then.
  bool Add(const Ref<CQdMacro>& macro);

  // Runs the named macro with the arguments of the dictionary (record ID 0,
  // condition and history Nothing when absent); Empty when there is no such
  // macro or on failure (logged ".Expand, Line#").
  Variant Expand(const std::string& strMacroName, const Variant& dictMacroArguments);

 private:
  Ref<scripting::Dictionary> macros_;
  int32_t instance_;
};

}  // namespace qd
