/*
 * Wraps one named script function as a macro. Initialize must come first: it stores the script
 * engine and a script-facing adapter of the host application, and without an engine ExpandInPlace
 * returns Empty. ExpandInPlace puts that adapter before the three caller arguments, runs the
 * function by name and copies the possibly changed arguments back. Expand and the late-bound
 * Expand of Class() both go through it.
 */
#include "qdsql10/macros/macro.h"

#include <array>

#include "common/class_id_generator.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/components/application.h"
#include "host/utilities.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdMacro";
}

// Each instance takes the next ID from the generator, and that ID tags its creation and
// termination reports.
CQdMacro::CQdMacro() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdMacro::~CQdMacro() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

void CQdMacro::Initialize(Ref<vbs::ScriptControl> scriptEngine, const Variant& oBrnApp) {
  Report report(kClass, "Initialize", &SharedApplicationLogger());
  Guard(report, [&] {
    engine_ = std::move(scriptEngine);
    application_ = CQdApplicationAdapter::ForScripts(oBrnApp);
  });
}

// The arguments are copied into a local array, so this caller never sees what the function assigns
// to them.
Variant CQdMacro::Expand(const Variant& lngDtsRecordID, const Variant& oExpression, const Variant& recRevisionHistory) {
  std::array<Variant, 3> args = {lngDtsRecordID, oExpression, recRevisionHistory};
  return ExpandInPlace(args);
}

Variant CQdMacro::ExpandInPlace(std::span<Variant, 3> callerArgs) {
  Trace(std::string(kClass) + ".Expand, Function: " + functionName_, QdLogDetail);
  Report report(kClass, "Expand", &SharedApplicationLogger());
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    if (!engine_) return Variant();
    // The adapter goes first, so the script gets four arguments and caller index i maps to args[i
    // + 1].
    std::array<Variant, 4> args = {application_, callerArgs[0], callerArgs[1], callerArgs[2]};
    report.At(20);
    try {
      Variant result = engine_->Run(functionName_, args);
      // This runs only when Run returns normally; for example args[2], the condition, goes back to
      // callerArgs[1].
      for (size_t i = 0; i < callerArgs.size(); ++i) callerArgs[i] = args[i + 1];
      return result;
    } catch (...) {
      // The report names the script's own position of the failure.
      const vbs::ScriptControlError& e = engine_->Error();
      report.FixedMessage(std::string(kClass) + ".Expand, Line#" + std::to_string(report.Line()) +
                          ", Function: " + functionName_ + ", Script:: Column:" + std::to_string(e.column) +
                          ", Description:" + e.description + ", Line:" + std::to_string(e.line) +
                          ", Number:" + std::to_string(e.number) + ", Source:" + e.source + ", Text:" + e.text);
      // Rethrown so that GuardOr ends the call with its fallback, an empty Variant.
      throw;
    }
  });
}

const ClassInfo* CQdMacro::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdMacro>("CQdMacro")
          .Get("FunctionName", Getter(&CQdMacro::FunctionName))
          .Get("Name", Getter(&CQdMacro::Name))
          .Method("Expand",
                  [](CQdMacro& m, Args a) {
                    // The arguments are by reference: what the function assigns reaches the caller.
                    std::array<Variant, 3> args = {a.Opt(0, Variant(0)), a.Opt(1, Variant::Nothing()),
                                                   a.Opt(2, Variant::Nothing())};
                    Variant result = m.ExpandInPlace(args);
                    // a.Has(i) writes back only the arguments the caller passed; the defaults that
                    // Opt supplied are dropped.
                    for (size_t i = 0; i < args.size(); ++i)
                      if (a.Has(i)) a[i] = args[i];
                    return result;
                  },
                  {0, 3})
          .Get("MacroType", Getter(&CQdMacro::MacroType))
          .Get("UsageType", Getter(&CQdMacro::UsageType))
          .Get("ValuesSource", Getter(&CQdMacro::ValuesSource))
          .Build();
  return &info;
}

}  // namespace qd
