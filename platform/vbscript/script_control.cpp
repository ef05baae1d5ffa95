/*
 * Exposes the script engine as an automation object whose Error object records the last script
 * failure. Each call to AddCode, Eval, ExecuteStatement or Run goes through guarded. guarded
 * clears Error first, copies any ScriptError into it, and then rethrows that error to the caller.
 * The Timeout property is kept in timeout_, and any negative value is passed to the engine as a
 * limit of 0. Both Class() tables are built once and then shared by every instance.
 */
#include "platform/vbscript/script_control.h"

#include <vector>

#include "platform/automation/create_object.h"

namespace qd::vbs {

// --- Error ----------------------------------------------------------------------------

void ScriptControlError::Clear() {
  number = 0;
  helpContext = 0;
  line = 0;
  column = 0;
  source.clear();
  description.clear();
  helpFile.clear();
  text.clear();
}

void ScriptControlError::Fill(const ScriptError& e) {
  const ErrorInfo& info = e.info();
  number = info.number;
  source = info.source;
  description = info.description;
  helpFile = info.helpFile;
  helpContext = info.helpContext;
  text = e.text();
  line = e.line();
  // ScriptError columns start at 1 and are shifted to the 0-based column the control reports: 5
  // becomes 4, and 0 or less becomes 0.
  column = e.column() > 0 ? e.column() - 1 : 0;
}

const ClassInfo* ScriptControlError::Class() const {
  // Number is marked as the default member, so using the Error object as a plain value yields
  // Number.
  static const ClassInfo info = ClassBuilder<ScriptControlError>("Error")
                                    .Get("Number", &ScriptControlError::number)
                                    .Default()
                                    .Get("Source", &ScriptControlError::source)
                                    .Get("Description", &ScriptControlError::description)
                                    .Get("HelpFile", &ScriptControlError::helpFile)
                                    .Get("HelpContext", &ScriptControlError::helpContext)
                                    .Get("Text", &ScriptControlError::text)
                                    .Get("Line", &ScriptControlError::line)
                                    .Get("Column", &ScriptControlError::column)
                                    .Method("Clear", &ScriptControlError::Clear)
                                    .Build();
  return &info;
}

// --- ScriptControl ----------------------------------------------------------------------------

ScriptControl::ScriptControl() : error_(new ScriptControlError) {
  // timeout_ already holds its 10000 initializer here, so a new control starts with that limit.
  engine_.setTimeLimit(std::chrono::milliseconds(timeout_));
}

void ScriptControl::SetLanguage(std::string_view language) {
  // The comparison ignores ASCII case, so "vbscript" is accepted and stored with the canonical
  // spelling.
  if (!EqualsAsciiNoCase(language, "VBScript")) RaiseError(err::InvalidProcedureCall);
  language_ = "VBScript";
}

void ScriptControl::SetTimeout(int32_t milliseconds) {
  // Only -1 is allowed below zero; -2 or lower raises before anything changes.
  if (milliseconds < -1) RaiseError(err::InvalidProcedureCall);
  timeout_ = milliseconds;
  engine_.setTimeLimit(std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds));
}

template <class F>
auto ScriptControl::guarded(F&& f) -> decltype(f()) {
  // Clearing first means a call that succeeds leaves Number at 0.
  error_->Clear();
  try {
    return f();
  } catch (const ScriptError& e) {
    error_->Fill(e);
    // The error is recorded and also still reaches the caller.
    throw;
  }
}

void ScriptControl::AddCode(std::string_view code) {
  guarded([&] { engine_.addCode(code); });
}

void ScriptControl::AddObject(std::string_view name, Ref<Object> object, bool addMembers) {
  // A null object raises ObjectRequired; this call does not go through guarded, so Error is
  // neither cleared nor filled here.
  if (!object) RaiseError(err::ObjectRequired);
  engine_.addObject(name, std::move(object), addMembers);
}

Variant ScriptControl::Eval(std::string_view expression) {
  return guarded([&] { return engine_.eval(expression); });
}

void ScriptControl::ExecuteStatement(std::string_view statements) {
  guarded([&] { engine_.executeStatement(statements); });
}

Variant ScriptControl::Run(std::string_view name, std::span<Variant> args) {
  return guarded([&] { return engine_.run(name, args); });
}

void ScriptControl::Reset() {
  engine_.reset();
  // The time limit is reapplied after the engine reset, using the same negative-to-0 mapping as
  // SetTimeout.
  engine_.setTimeLimit(std::chrono::milliseconds(timeout_ < 0 ? 0 : timeout_));
  error_->Clear();
}

const ClassInfo* ScriptControl::Class() const {
  static const ClassInfo info =
      ClassBuilder<ScriptControl>("ScriptControl")
          .Property("Language", &ScriptControl::Language, &ScriptControl::SetLanguage)
          .Property("Timeout", &ScriptControl::Timeout, &ScriptControl::SetTimeout)
          .Property(
              "AllowUI", [](ScriptControl&) { return Variant(false); }, [](ScriptControl&, const Variant&) {})
          .Property(
              "UseSafeSubset", [](ScriptControl&) { return Variant(false); }, [](ScriptControl&, const Variant&) {})
          .Get("Error", &ScriptControl::error_)
          .Method("AddCode", &ScriptControl::AddCode)
          .Method("AddObject",
                  [](ScriptControl& c, Args a) {
                    // Two or three arguments are accepted, and a missing third argument means
                    // addMembers is false.
                    c.AddObject(a[0].ToString(), a[1].ToObject(), a.Has(2) && a[2].ToBool());
                  },
                  {2, 3})
          .Method("Eval", &ScriptControl::Eval)
          .Method("ExecuteStatement", &ScriptControl::ExecuteStatement)
          .Method("Run",
                  [](ScriptControl& c, Args a) {
                    // The first argument names the procedure, and the rest go to Run as a span, so
                    // by-reference writes land in the caller's arguments.
                    std::span<Variant> all = a.span();
                    return c.Run(all[0].ToString(), all.subspan(1));
                  },
                  {1, -1})
          .Method("Reset", &ScriptControl::Reset)
          .Build();
  return &info;
}

void RegisterScriptControl() {
  // Each CreateObject call gets a new control with its own engine.
  RegisterClass("MSScriptControl.ScriptControl", [] { return Ref<Object>(new ScriptControl); });
}

}  // namespace qd::vbs
