#pragma once
// CQdMacro: one macro of a project's macro table, a named placeholder that a
// condition puts where a field name, an operator or a value belongs, and the
// script function that yields its text.

#include <cstdint>
#include <span>
#include <string>

#include "platform/automation/object.h"
#include "platform/vbscript/script_control.h"

namespace qd {

enum brnMacroTypeEnum : int32_t {
  brnMacroType_NoArgs = 1,
  brnMacroType_DTSRecord = 2,
  brnMacroType_DTSHistory = 3,
  brnMacroType_Expression = 4,
};

class CQdMacro : public Object {
 public:
  CQdMacro();
  ~CQdMacro() override;
  const ClassInfo* Class() const override;

  const std::string& FunctionName() const noexcept { return functionName_; }
  const std::string& Name() const noexcept { return name_; }
  int32_t MacroType() const noexcept { return macroType_; }
  int32_t UsageType() const noexcept { return usageType_; }
  const std::string& ValuesSource() const noexcept { return valuesSource_; }

  // Library-internal setters (the macro table fills them).
  void FunctionName(std::string value) { functionName_ = std::move(value); }
  void Name(std::string value) { name_ = std::move(value); }
  void MacroType(int32_t value) noexcept { macroType_ = value; }
  void UsageType(int32_t value) noexcept { usageType_ = value; }
  void ValuesSource(std::string value) { valuesSource_ = std::move(value); }

  // Library-internal: the script engine that holds the function and the host
  // application object (may be Nothing); the scripts receive an adapter of it.
  void Initialize(Ref<vbs::ScriptControl> scriptEngine, const Variant& oBrnApp);

  // Runs the macro's function with the application, the record ID, the
  // condition being solved (which the function may change) and the revision
  // history, all by reference; its result, or Empty on failure (reported with
  // the script error's line, column and text). Without an engine: Empty.
  virtual Variant Expand(const Variant& lngDtsRecordID, const Variant& oExpression, const Variant& recRevisionHistory);
  // Expand with the record ID, the condition and the history by reference:
  // what the function assigns to them is written back into callerArgs.
  Variant ExpandInPlace(std::span<Variant, 3> callerArgs);

 private:
  std::string functionName_, name_, valuesSource_;
  int32_t macroType_ = 0;
  int32_t usageType_ = 0;
  Ref<vbs::ScriptControl> engine_;
  Variant application_ = Variant::Nothing();
  int32_t instance_;
};

}  // namespace qd
