#include "host/postgres_statement.h"

#include <set>
#include <utility>
#include <vector>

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
// character. An unclosed run ends at the end of the text, with *closed false.
size_t QuotedEnd(std::string_view sql, size_t at, char quote, bool backslashEscapes, bool* closed) {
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
  *closed = false;
  return sql.size();
}

// The end of a dollar-quoted literal ($$...$$, $tag$...$tag$) starting at `at`,
// or 0 when the dollar there does not open one ($1 is a parameter).
size_t DollarQuotedEnd(std::string_view sql, size_t at, bool* closed) {
  size_t tagEnd = at + 1;
  if (tagEnd < sql.size() && IsWordStart(static_cast<unsigned char>(sql[tagEnd])))
    while (tagEnd < sql.size() && IsWordPart(static_cast<unsigned char>(sql[tagEnd])) && sql[tagEnd] != '$') ++tagEnd;
  if (tagEnd >= sql.size() || sql[tagEnd] != '$') return 0;
  const std::string_view tag = sql.substr(at, tagEnd - at + 1);
  const size_t close = sql.find(tag, tagEnd + 1);
  if (close == std::string_view::npos) *closed = false;
  return close == std::string_view::npos ? sql.size() : close + tag.size();
}

std::string Quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One piece of a statement: `text` is what PostgreSQL gets for it.
struct Token {
  enum Kind { kSpace, kComment, kLiteral, kName, kWord, kNumber, kOther } kind;
  std::string_view raw;  // as written
  std::string text;
  std::string name;  // kName: the name inside the quotes or brackets
};

bool IsKeyword(const Token& t, std::string_view keyword) {
  if (t.kind != Token::kWord || t.raw.size() != keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    char c = t.raw[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

bool IsChar(const Token& t, char c) { return t.kind == Token::kOther && t.raw.size() == 1 && t.raw[0] == c; }
bool IsIdentifier(const Token& t) { return t.kind == Token::kWord || t.kind == Token::kName; }
bool IsSignificant(const Token& t) { return t.kind != Token::kSpace && t.kind != Token::kComment; }

// The statement as tokens with the quoting rewritten. *complete is false when a
// literal, quoted name or comment is not closed: that token runs to the end.
std::vector<Token> Tokenize(std::string_view sql, const PostgresNames& names, bool* complete) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    size_t end = i + 1;
    Token::Kind kind = Token::kOther;
    std::string text, name;
    bool rewritten = false;
    if (IsSpace(static_cast<char>(c))) {
      kind = Token::kSpace;
      while (end < sql.size() && IsSpace(sql[end])) ++end;
    } else if (c == '\'') {
      kind = Token::kLiteral;
      end = QuotedEnd(sql, i, '\'', false, complete);
    } else if (c == '"') {
      kind = Token::kName;
      end = QuotedEnd(sql, i, '"', false, complete);
      if (*complete) {
        for (size_t j = i + 1; j + 1 < end; ++j) {
          name += sql[j];
          if (sql[j] == '"') ++j;
        }
      }
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      kind = Token::kComment;
      end = sql.find('\n', i);
      end = end == std::string_view::npos ? sql.size() : end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      kind = Token::kComment;
      end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) *complete = false;
      end = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '$' && DollarQuotedEnd(sql, i, complete) != 0) {
      kind = Token::kLiteral;
      end = DollarQuotedEnd(sql, i, complete);
    } else if (c == '[') {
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
        *complete = false;
        tokens.push_back({Token::kOther, sql.substr(i), std::string(sql.substr(i)), {}});
        break;
      }
      kind = Token::kName;
      end = j + 1;
      text = Quoted(name);
      rewritten = true;
    } else if (IsDigit(c) || (c == '.' && i + 1 < sql.size() && IsDigit(static_cast<unsigned char>(sql[i + 1])))) {
      // A number, exponent and all (1e5, 0x1F): none of it is a name.
      kind = Token::kNumber;
      while (end < sql.size() && (IsWordPart(static_cast<unsigned char>(sql[end])) || sql[end] == '.')) ++end;
    } else if (c == '@' || c == '#' || c == ':') {
      // Variables and parameters (@name, #temp, :name) keep their names.
      while (end < sql.size() && (IsWordPart(static_cast<unsigned char>(sql[end])) || sql[end] == c)) ++end;
    } else if (IsWordStart(c)) {
      kind = Token::kWord;
      while (end < sql.size() && IsWordPart(static_cast<unsigned char>(sql[end]))) ++end;
      const std::string_view word = sql.substr(i, end - i);
      if (end < sql.size() && sql[end] == '\'') {
        // A literal's prefix (N'...', E'...'); E takes backslash escapes.
        kind = Token::kLiteral;
        end = QuotedEnd(sql, end, '\'', word == "E" || word == "e", complete);
      } else if (names.find(word) != names.end() && !IsReserved(word)) {
        text = Quoted(word);
        rewritten = true;
      }
    }
    const std::string_view raw = sql.substr(i, end - i);
    tokens.push_back({kind, raw, rewritten ? std::move(text) : std::string(raw), std::move(name)});
    i = end;
  }
  return tokens;
}

// Three-part names whose owner is dbo ([Db].dbo.[Table]) name the table of the
// schema Db: the owner goes and the database part keeps its spelling in
// quotes ([Db].dbo.[Table].[Column] likewise). A name with a part before the
// database (a linked server's) is left alone.
void DropDboOwner(std::vector<Token>& tokens) {
  for (size_t i = 0; i + 4 < tokens.size(); ++i) {
    Token& database = tokens[i];
    const Token& owner = tokens[i + 2];
    const bool dbo =
        (owner.kind == Token::kWord && owner.raw == "dbo") || (owner.kind == Token::kName && owner.name == "dbo");
    if (!IsIdentifier(database) || !IsChar(tokens[i + 1], '.') || !dbo || !IsChar(tokens[i + 3], '.') ||
        !IsIdentifier(tokens[i + 4]) || (i > 0 && IsChar(tokens[i - 1], '.')))
      continue;
    if (database.kind == Token::kWord) database.text = Quoted(database.raw);
    tokens[i + 1].text.clear();
    tokens[i + 2].text.clear();
    i += 4;
  }
}

// SELECT [DISTINCT | ALL] TOP n ... (n a whole number, or in parentheses) over
// the significant tokens [begin, end) of one query: TOP n goes and " LIMIT n"
// follows the query's last token. Only when LIMIT means what TOP meant: no
// PERCENT or WITH TIES, no UNION, EXCEPT or INTERSECT (TOP belongs to the first
// query only), no LIMIT, OFFSET, FETCH, FOR or OPTION of the query's own, and
// one statement (a ';' only at its end).
void TopToLimit(std::vector<Token>& tokens, const std::vector<size_t>& significant, size_t begin, size_t end) {
  size_t at = begin;
  auto token = [&](size_t k) -> Token& { return tokens[significant[k]]; };
  if (at >= end || !IsKeyword(token(at), "SELECT")) return;
  ++at;
  if (at < end && (IsKeyword(token(at), "DISTINCT") || IsKeyword(token(at), "ALL"))) ++at;
  if (at >= end || !IsKeyword(token(at), "TOP")) return;
  const size_t top = at++;
  const bool parenthesised = at < end && IsChar(token(at), '(');
  if (parenthesised) ++at;
  if (at >= end || token(at).kind != Token::kNumber) return;
  const std::string_view count = token(at).raw;
  for (char c : count)
    if (!IsDigit(static_cast<unsigned char>(c))) return;
  ++at;
  if (parenthesised && (at >= end || !IsChar(token(at++), ')'))) return;
  const size_t afterTop = at;
  if (at < end && (IsKeyword(token(at), "PERCENT") || IsKeyword(token(at), "WITH"))) return;
  size_t last = end;  // the last token of the query, before a closing ';'
  int depth = 0;
  for (; at < end; ++at) {
    const Token& t = token(at);
    if (IsChar(t, '(')) ++depth;
    if (IsChar(t, ')') && --depth < 0) return;
    if (depth > 0) continue;
    if (IsChar(t, ';')) {
      if (at + 1 != end) return;
      break;
    }
    for (const char* keyword : {"UNION", "EXCEPT", "INTERSECT", "LIMIT", "OFFSET", "FETCH", "FOR", "OPTION"})
      if (IsKeyword(t, keyword)) return;
    last = at;
  }
  if (depth != 0 || last == end || last < afterTop) return;
  for (size_t k = significant[top]; k < significant[afterTop - 1] + 1; ++k) tokens[k].text.clear();
  // The space after TOP n goes with it: "SELECT TOP 1 x" becomes "SELECT x".
  if (significant[afterTop - 1] + 1 < tokens.size() && tokens[significant[afterTop - 1] + 1].kind == Token::kSpace)
    tokens[significant[afterTop - 1] + 1].text.clear();
  token(last).text += " LIMIT " + std::string(count);
}

// TopToLimit on the statement and on every parenthesised query in it.
void TopsToLimits(std::vector<Token>& tokens) {
  std::vector<size_t> significant;
  for (size_t k = 0; k < tokens.size(); ++k)
    if (IsSignificant(tokens[k])) significant.push_back(k);
  std::vector<size_t> open;
  std::vector<std::pair<size_t, size_t>> queries;
  for (size_t k = 0; k < significant.size(); ++k) {
    if (IsChar(tokens[significant[k]], '(')) open.push_back(k);
    if (IsChar(tokens[significant[k]], ')')) {
      if (open.empty()) return;  // unbalanced: left for the server to refuse
      queries.emplace_back(open.back() + 1, k);
      open.pop_back();
    }
  }
  if (!open.empty()) return;
  queries.emplace_back(0, significant.size());
  for (const auto& [begin, end] : queries) TopToLimit(tokens, significant, begin, end);
}

}  // namespace

std::string PostgresStatement(std::string_view sql, const PostgresNames& names) {
  bool complete = true;
  std::vector<Token> tokens = Tokenize(sql, names, &complete);
  // Reshaping needs the whole statement's structure; an unclosed run hides it.
  if (complete) {
    DropDboOwner(tokens);
    TopsToLimits(tokens);
  }
  std::string out;
  out.reserve(sql.size() + sql.size() / 8 + 16);
  for (const Token& t : tokens) out += t.text;
  return out;
}

PostgresNames ReadPostgresNames(ado::Connection& connection) {
  // Tables, views and their columns in every schema the session may use (the
  // stores on its search path, and the databases three-part names reach), not
  // the server's own (pg_catalog, information_schema, pg_toast, temporary
  // ones); only names a bare word cannot reach (they differ from their
  // lower-case form).
  const std::string usableSchema =
      "SELECT oid FROM pg_catalog.pg_namespace n WHERE n.nspname NOT LIKE 'pg\\_%'"
      " AND n.nspname <> 'information_schema' AND pg_catalog.has_schema_privilege(n.oid, 'USAGE')";
  const std::string catalogQuery =
      "SELECT name FROM ("
      " SELECT c.relname::text AS name FROM pg_catalog.pg_class c"
      " WHERE c.relnamespace = ANY (" +
      usableSchema +
      ") AND c.relkind IN ('r', 'v', 'm', 'f', 'p')"
      " UNION SELECT a.attname::text FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
      " WHERE c.relnamespace = ANY (" +
      usableSchema +
      ") AND c.relkind IN ('r', 'v', 'm', 'f', 'p')"
      " AND a.attnum > 0 AND NOT a.attisdropped"
      ") names WHERE name <> lower(name)";
  PostgresNames names;
  Ref<ado::Recordset> rs = connection.Execute(catalogQuery);
  for (; rs && !rs->Eof(); rs->MoveNext()) names.insert(ToText(rs->Value(0)));
  CloseRecordset(rs);
  return names;
}

}  // namespace qd
