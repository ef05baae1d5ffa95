#include "host/postgres_statement.h"

#include <set>

#include "host/utilities.h"

namespace qd {

namespace {

// SQL Server's reserved keywords (its documentation's list): in SQL Server text
// such a word is never a bare identifier, so it is never quoted, whatever the
// catalog holds. Upper case.
constexpr std::string_view kReserved =
    "ADD ALL ALTER AND ANY AS ASC AUTHORIZATION BACKUP BEGIN BETWEEN BREAK BROWSE BULK BY CASCADE CASE "
    "CHECK CHECKPOINT CLOSE CLUSTERED COALESCE COLLATE COLUMN COMMIT COMPUTE CONSTRAINT CONTAINS "
    "CONTAINSTABLE CONTINUE CONVERT CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP "
    "CURRENT_USER CURSOR DATABASE DBCC DEALLOCATE DECLARE DEFAULT DELETE DENY DESC DISK DISTINCT "
    "DISTRIBUTED DOUBLE DROP DUMP ELSE END ERRLVL ESCAPE EXCEPT EXEC EXECUTE EXISTS EXIT EXTERNAL FETCH "
    "FILE FILLFACTOR FOR FOREIGN FREETEXT FREETEXTTABLE FROM FULL FUNCTION GOTO GRANT GROUP HAVING "
    "HOLDLOCK IDENTITY IDENTITYCOL IDENTITY_INSERT IF IN INDEX INNER INSERT INTERSECT INTO IS JOIN KEY "
    "KILL LEFT LIKE LINENO LOAD MERGE NATIONAL NOCHECK NONCLUSTERED NOT NULL NULLIF OF OFF OFFSETS ON "
    "OPEN OPENDATASOURCE OPENQUERY OPENROWSET OPENXML OPTION OR ORDER OUTER OVER PERCENT PIVOT PLAN "
    "PRECISION PRIMARY PRINT PROC PROCEDURE PUBLIC RAISERROR READ READTEXT RECONFIGURE REFERENCES "
    "REPLICATION RESTORE RESTRICT RETURN REVERT REVOKE RIGHT ROLLBACK ROWCOUNT ROWGUIDCOL RULE SAVE "
    "SCHEMA SECURITYAUDIT SELECT SEMANTICKEYPHRASETABLE SEMANTICSIMILARITYDETAILSTABLE "
    "SEMANTICSIMILARITYTABLE SESSION_USER SET SETUSER SHUTDOWN SOME STATISTICS SYSTEM_USER TABLE "
    "TABLESAMPLE TEXTSIZE THEN TO TOP TRAN TRANSACTION TRIGGER TRUNCATE TRY_CONVERT TSEQUAL UNION UNIQUE "
    "UNPIVOT UPDATE UPDATETEXT USE USER VALUES VARYING VIEW WAITFOR WHEN WHERE WHILE WITH WITHIN "
    "WRITETEXT ";

bool IsReserved(std::string_view word) {
  std::string upper(word);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static const std::set<std::string_view> reserved = [] {
    std::set<std::string_view> words;
    for (size_t at = 0, space; at < kReserved.size(); at = space + 1) {
      space = kReserved.find(' ', at);
      words.insert(kReserved.substr(at, space - at));
    }
    return words;
  }();
  return reserved.count(upper) > 0;
}

bool IsWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsWordPart(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The end of a run quoted by `quote` starting at `at` (the opening quote): a
// doubled quote stays inside; with backslashEscapes a backslash takes the next
// character. An unclosed run ends at the end of the text.
size_t QuotedEnd(std::string_view sql, size_t at, char quote, bool backslashEscapes) {
  size_t i = at + 1;
  while (i < sql.size()) {
    char c = sql[i];
    if (backslashEscapes && c == '\\') {
      i += 2;
      continue;
    }
    if (c == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

// The end of a dollar-quoted literal ($$...$$, $tag$...$tag$) starting at `at`,
// or 0 when the dollar there does not open one ($1 is a parameter).
size_t DollarQuotedEnd(std::string_view sql, size_t at) {
  size_t tagEnd = at + 1;
  if (tagEnd < sql.size() && IsWordStart(static_cast<unsigned char>(sql[tagEnd])))
    while (tagEnd < sql.size() && IsWordPart(static_cast<unsigned char>(sql[tagEnd])) && sql[tagEnd] != '$') ++tagEnd;
  if (tagEnd >= sql.size() || sql[tagEnd] != '$') return 0;
  const std::string_view tag = sql.substr(at, tagEnd - at + 1);
  const size_t close = sql.find(tag, tagEnd + 1);
  return close == std::string_view::npos ? sql.size() : close + tag.size();
}

void AppendQuoted(std::string& out, std::string_view name) {
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string PostgresStatement(std::string_view sql, const PostgresNames& names) {
  std::string out;
  out.reserve(sql.size() + sql.size() / 8 + 8);
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    size_t end = i + 1;
    if (c == '\'' || c == '"') {
      end = QuotedEnd(sql, i, static_cast<char>(c), false);
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      end = sql.find('\n', i);
      end = end == std::string_view::npos ? sql.size() : end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '$' && DollarQuotedEnd(sql, i) != 0) {
      end = DollarQuotedEnd(sql, i);
    } else if (c == '[') {
      std::string name;
      size_t j = i + 1;
      bool closed = false;
      while (j < sql.size()) {
        if (sql[j] == ']') {
          if (j + 1 < sql.size() && sql[j + 1] == ']') {
            name += ']';
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        name += sql[j++];
      }
      if (!closed) {
        // Not an identifier: left for the server to refuse.
        out.append(sql.substr(i));
        break;
      }
      AppendQuoted(out, name);
      i = j + 1;
      continue;
    } else if (IsDigit(c) || (c == '.' && i + 1 < sql.size() && IsDigit(static_cast<unsigned char>(sql[i + 1])))) {
      // A number, exponent and all (1e5, 0x1F): none of it is a name.
      while (end < sql.size() && (IsWordPart(static_cast<unsigned char>(sql[end])) || sql[end] == '.')) ++end;
    } else if (c == '@' || c == '#' || c == ':') {
      // Variables and parameters (@name, #temp, :name) keep their names.
      while (end < sql.size() && (IsWordPart(static_cast<unsigned char>(sql[end])) || sql[end] == c)) ++end;
    } else if (IsWordStart(c)) {
      while (end < sql.size() && IsWordPart(static_cast<unsigned char>(sql[end]))) ++end;
      const std::string_view word = sql.substr(i, end - i);
      if (end < sql.size() && sql[end] == '\'') {
        // A literal's prefix (N'...', E'...'); E takes backslash escapes.
        const bool escapes = word == "E" || word == "e";
        const size_t literalEnd = QuotedEnd(sql, end, '\'', escapes);
        out.append(sql.substr(i, literalEnd - i));
        i = literalEnd;
        continue;
      }
      if (names.find(word) != names.end() && !IsReserved(word)) {
        AppendQuoted(out, word);
        i = end;
        continue;
      }
    }
    out.append(sql.substr(i, end - i));
    i = end;
  }
  return out;
}

PostgresNames ReadPostgresNames(ado::Connection& connection) {
  // Tables, views and their columns in the schemas of the search path; only
  // names a bare word cannot reach (they differ from their lower-case form).
  static const char* const kCatalogQuery =
      "SELECT name FROM ("
      " SELECT c.relname::text AS name FROM pg_catalog.pg_class c"
      " WHERE c.relnamespace = ANY (SELECT oid FROM pg_catalog.pg_namespace"
      " WHERE nspname = ANY (pg_catalog.current_schemas(false)))"
      " AND c.relkind IN ('r', 'v', 'm', 'f', 'p')"
      " UNION SELECT a.attname::text FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
      " WHERE c.relnamespace = ANY (SELECT oid FROM pg_catalog.pg_namespace"
      " WHERE nspname = ANY (pg_catalog.current_schemas(false)))"
      " AND c.relkind IN ('r', 'v', 'm', 'f', 'p') AND a.attnum > 0 AND NOT a.attisdropped"
      ") names WHERE name <> lower(name)";
  PostgresNames names;
  Ref<ado::Recordset> rs = connection.Execute(kCatalogQuery);
  for (; rs && !rs->Eof(); rs->MoveNext()) names.insert(ToText(rs->Value(0)));
  CloseRecordset(rs);
  return names;
}

}  // namespace qd
