// The persisted XML form of a recordset (the rowset schema of the data-access library):
//   <xml xmlns:s=... xmlns:dt=... xmlns:rs=... xmlns:z="#RowsetSchema">
//     <s:Schema id="RowsetSchema"><s:ElementType name="row" content="eltOnly">
//       <s:AttributeType name="c" rs:number="1" ...><s:datatype dt:type="int" .../></s:AttributeType>
//     ...<rs:data><z:row c="1"/></rs:data></xml>
// Values travel as their XML texts; a Null is an absent attribute.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ado/provider.h"

namespace qd::ado {

struct RowsetXml {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// Throws std::runtime_error with a reason when the text is not a persisted rowset.
RowsetXml parseRowsetXml(const std::string& xmlText);
std::string writeRowsetXml(const RowsetXml& rowset);

}  // namespace qd::ado
