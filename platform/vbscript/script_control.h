// ScriptControl: the script engine as an automation object ("MSScriptControl.ScriptControl"),
// the way hosts load macro code into module "Global" and run its functions by name.
// Errors of AddCode, Run, Eval and ExecuteStatement are raised to the caller and also
// kept in the Error object (Number, Source, Description, Line, Column, Text).
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/vbscript/engine.h"

namespace qd::vbs {

// The Error property: the last script error (Number 0 after Clear or a success).
class ScriptControlError : public Object {
 public:
  const ClassInfo* Class() const override;

  int32_t number = 0;
  std::string source;
  std::string description;
  std::string helpFile;
  int32_t helpContext = 0;
  std::string text;    // the source line of a compilation error
  int32_t line = 0;    // 1-based
  int32_t column = 0;  // 0-based character position in the line, as the control reports it

  void Clear();
  void Fill(const ScriptError& e);
};

class ScriptControl : public Object {
 public:
  ScriptControl();
  const ClassInfo* Class() const override;

  // "VBScript" is the only language; setting another raises 5. Empty until set.
  const std::string& Language() const { return language_; }
  void SetLanguage(std::string_view language);
  // Milliseconds a call may run before it is stopped (-1: no limit). Default 10000.
  int32_t Timeout() const { return timeout_; }
  void SetTimeout(int32_t milliseconds);

  void AddCode(std::string_view code);
  void AddObject(std::string_view name, Ref<Object> object, bool addMembers = false);
  Variant Eval(std::string_view expression);
  void ExecuteStatement(std::string_view statements);
  // Runs a public Sub or Function of module "Global". By-reference parameters write
  // into args, so the caller reads back what the procedure assigned.
  Variant Run(std::string_view name, std::span<Variant> args);
  void Reset();

  ScriptControlError& Error() { return *error_; }
  Engine& engine() { return engine_; }

 private:
  template <class F>
  auto guarded(F&& f) -> decltype(f());
  void requireLanguage();

  Engine engine_;
  std::string language_;
  int32_t timeout_ = 10000;
  Ref<ScriptControlError> error_;
};

// Registers "MSScriptControl.ScriptControl" with CreateObject. Safe to call again.
void RegisterScriptControl();

}  // namespace qd::vbs
