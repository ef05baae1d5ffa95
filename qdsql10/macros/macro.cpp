#include "qdsql10/macros/macro.h"

#include "common/class_id_generator.h"
#include "common/report.h"
#include "host/utilities.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdMacro";
}

CQdMacro::CQdMacro() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdMacro::~CQdMacro() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

Variant CQdMacro::Expand(const Variant&, const Variant&, const Variant&) { return Variant(); }

const ClassInfo* CQdMacro::Class() const {
  static const ClassInfo info = ClassBuilder<CQdMacro>("CQdMacro")
      .Get("FunctionName", [](CQdMacro& m) { return m.FunctionName(); })
      .Get("Name", [](CQdMacro& m) { return m.Name(); })
      .Method("Expand", [](CQdMacro& m, Args a) {
        return m.Expand(a.Opt(0, Variant(0)), a.Opt(1, Variant::Nothing()), a.Opt(2, Variant::Nothing()));
      }, {0, 3})
      .Get("MacroType", [](CQdMacro& m) { return m.MacroType(); })
      .Get("UsageType", [](CQdMacro& m) { return m.UsageType(); })
      .Get("ValuesSource", [](CQdMacro& m) { return m.ValuesSource(); })
      .Build();
  return &info;
}

}  // namespace qd
