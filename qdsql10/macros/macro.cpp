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

Variant CQdMacro::Expand(const Variant& lngDtsRecordID, const Variant& oExpression, const Variant& recRevisionHistory) {
  Trace(std::string(kClass) + ".Expand, Function: " + functionName_, QdLogDetail);
  Report report(kClass, "Expand", &SharedApplicationLogger());
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    if (!engine_) return Variant();
    std::array<Variant, 4> args = {application_, lngDtsRecordID, oExpression, recRevisionHistory};
    report.At(20);
    try {
      return engine_->Run(functionName_, args);
    } catch (...) {
      // The report names the script's own position of the failure.
      const vbs::ScriptControlError& e = engine_->Error();
      report.FixedMessage(std::string(kClass) + ".Expand, Line#" + std::to_string(report.Line()) +
                          ", Function: " + functionName_ + ", Script:: Column:" + std::to_string(e.column) +
                          ", Description:" + e.description + ", Line:" + std::to_string(e.line) +
                          ", Number:" + std::to_string(e.number) + ", Source:" + e.source + ", Text:" + e.text);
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
                    return m.Expand(a.Opt(0, Variant(0)), a.Opt(1, Variant::Nothing()), a.Opt(2, Variant::Nothing()));
                  },
                  {0, 3})
          .Get("MacroType", Getter(&CQdMacro::MacroType))
          .Get("UsageType", Getter(&CQdMacro::UsageType))
          .Get("ValuesSource", Getter(&CQdMacro::ValuesSource))
          .Build();
  return &info;
}

}  // namespace qd
