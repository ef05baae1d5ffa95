/*
 * Gives each sort expression an instance number from the shared generator and reports its creation
 * and destruction to the application logger. Its three fields are published to the host as
 * properties.
 */
#include "qdsql10/engine/order_by_expression.h"

#include "common/class_id_generator.h"
#include "common/report.h"
#include "host/utilities.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdOrderByExpression";
}

CQdOrderByExpression::CQdOrderByExpression() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdOrderByExpression::~CQdOrderByExpression() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

const ClassInfo* CQdOrderByExpression::Class() const {
  // Row has its own setter, so any host value is converted with ToLong.
  static const ClassInfo info = ClassBuilder<CQdOrderByExpression, HostConversions>("CQdOrderByExpression")
                                    .Property("SortingColumn", &CQdOrderByExpression::SortingColumn)
                                    .Property("Criteria", &CQdOrderByExpression::Criteria)
                                    .Property("Row", &CQdOrderByExpression::Row,
                                              [](CQdOrderByExpression& e, const Variant& v) { e.Row = v.ToLong(); })
                                    .Build();
  return &info;
}

}  // namespace qd
