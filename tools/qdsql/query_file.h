#pragma once
// A saved query read from a JSON file: the fields to show, the condition rows,
// the sort columns, the record and revision history the macros see, the
// field-value parameters and the engine options. Format in README.md.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/recordset.h"
#include "platform/automation/object.h"

namespace qd::qdsql {

struct SortColumn {
  std::string SortingColumn;  // the field ID, as text
  std::string Criteria;
  std::string entry;  // "orderBy[1]", for messages
};

struct QueryFile {
  std::string path;
  std::vector<int32_t> select;
  // The condition rows (the columns of a query-definition recordset); null
  // when the query has no conditions.
  Ref<ado::Recordset> where;
  // Where the rows came from, for messages: "where" or the recordset file.
  std::string whereSource;
  std::vector<SortColumn> orderBy;
  std::optional<int32_t> recordId;
  Ref<ado::Recordset> revisionHistory;
  // Field ID (as text) -> value that replaces the field's parameter tags.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::optional<std::string> fieldAliasTemplate;
  std::optional<bool> choiceFieldsByValueSelect;
  std::optional<bool> choiceFieldsByValueWhere;

  // Reads and checks a query file; raises InputError naming the file and entry. Only a
  // regular file of at most kMaxBytes is read.
  static QueryFile Load(const std::string& path);
  static constexpr std::uintmax_t kMaxBytes = 4u << 20;
};

}  // namespace qd::qdsql
