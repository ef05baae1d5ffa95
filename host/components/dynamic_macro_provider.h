#pragma once
// CQdDynamicMacroProvider: macros a host computes itself, asked before the
// project's macro table. It answers nothing unless the host plugs in a source
// (PlugInSource). A source is an object with Exists(name) and Item(name); the
// item has FunctionName, Name, MacroType, UsageType, ValuesSource and
// Expand(recordID, condition, history), reached by name.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/automation/object.h"

namespace qd {

class CQdDynamicMacroProvider : public Object {
 public:
  using SourceFactory = std::function<Ref<Object>(const Variant& oBrnApp)>;

  const ClassInfo* Class() const override;

  // Sets the factory that Initialize of every provider of this thread calls
  // with the application; an empty factory removes it.
  static void PlugInSource(SourceFactory factory);

  void Initialize(const Variant& oBrnApp);
  bool Exists(const std::string& strMacroName) const;
  // Makes the named macro the one the members below describe; false when unknown.
  bool SelectMacro(const std::string& strMacroName);

  std::string FunctionName() const;
  std::string Name() const;
  int32_t MacroType() const;
  int32_t UsageType() const;
  std::string ValuesSource() const;
  Variant Expand(const Variant& lngDtsRecordID, const Variant& oExpression, const Variant& recRevisionHistory);

 private:
  Variant Selected(const char* member) const;

  Ref<Object> source_;
  Ref<Object> selected_;
};

}  // namespace qd
