#pragma once
// Small helpers of the host's data-tools library that the query library relies
// on: value conversion, bracketing of SQL names, the shared application logger,
// recordset and schema utilities and the message list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/log_target.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace qd {

// Any value as text: Null, Empty, Nothing, missing arguments and arrays give "".
std::string ToText(const Variant& value);
// Any value as a 32-bit integer: Null, Empty and values that are not numbers give 0.
int32_t ToLong(const Variant& value);

// How the host objects and the library convert arguments bound to member
// functions (ClassBuilder<T, HostConversions>): text and 32-bit integers as
// ToText and ToLong above, other types as Variant converts them.
struct HostConversions : VariantConversions {
  static std::string ToString(const Variant& v) { return ToText(v); }
  static int32_t ToLong(const Variant& v) { return qd::ToLong(v); }
};

// "[name]"; a name already enclosed in brackets comes back unchanged.
std::string Bracket(std::string_view name);
// Removes one enclosing pair of brackets, when there is one.
std::string Unbracket(std::string_view name);

// The statement as PostgreSQL reads it: every bracketed identifier ("[a]",
// "]" doubled inside) becomes a double-quoted one ("\"a\"", "\"" doubled);
// literals, quoted identifiers and comments are copied as they are
// (PostgresStatement without names).
std::string PostgresIdentifiers(std::string_view sql);
// The statement for a store of the given provider type: PostgreSQL (4) gets
// PostgresIdentifiers, every other provider the text unchanged.
std::string SqlForProvider(std::string_view sql, int32_t providerType);

// The shared application logger of the thread: every class of the query library
// reports through it. It hands the four values on to the common event logger.
ILogTarget& SharedApplicationLogger() noexcept;

// Recordset utility: closes an open recordset and lets it go; anything else is ignored.
void CloseRecordset(Ref<ado::Recordset>& recordset) noexcept;

// Schema utility over an open connection.
// The provider type of the connection's store picks the SQL dialect (SqlForProvider).
bool ColumnExists(ado::Connection& connection, const std::string& table, const std::string& column,
                  int32_t providerType = 0);
// Adds a column with the given SQL type text (for example "INTEGER").
void AddColumn(ado::Connection& connection, const std::string& table, const std::string& column,
               const std::string& sqlType, int32_t providerType = 0);

// The message list: texts the library hands back to the host beside its result
// (for example fields a condition names that are not in the query).
class CQdMessageList : public Object {
 public:
  const ClassInfo* Class() const override;
  void Add(std::string message) { messages_.push_back(std::move(message)); }
  int32_t Count() const noexcept { return static_cast<int32_t>(messages_.size()); }
  // 0-based; raises 9 when out of range.
  const std::string& Item(int32_t index) const;
  void Clear() noexcept { messages_.clear(); }
  // Every message, each followed by CR LF.
  std::string Text() const;

 private:
  std::vector<std::string> messages_;
};

// The thread's message list, created on first use.
CQdMessageList& MessageList();

}  // namespace qd
