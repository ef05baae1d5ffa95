#pragma once
// SQL written for SQL Server, as PostgreSQL reads it. The host, the library and
// the macro scripts write SQL Server's quoting: "[name]" for an identifier and
// bare mixed-case names (tName, fDeleted) that SQL Server matches without
// regard to case. PostgreSQL folds a bare name to lower case, so a PostgreSQL
// data store runs every statement through PostgresStatement first.

#include <set>
#include <string>
#include <string_view>

#include "platform/ado/connection.h"

namespace qd {

// Names of tables and columns that PostgreSQL can only reach in double quotes
// (they differ from their lower-case form), spelled as the catalog lists them.
using PostgresNames = std::set<std::string, std::less<>>;

// The statement with SQL Server's quoting turned into PostgreSQL's:
//  - "[a]" ("]]" inside for "]") becomes "\"a\"" ("\"" doubled inside);
//  - a bare word that is exactly (same case) one of the names becomes the
//    quoted name, unless it is a reserved word of SQL Server (which SQL Server
//    never reads as a bare identifier) or the prefix of a literal (N'...');
//  - text literals ('...', '' inside; E'...' with backslash escapes; $$...$$
//    and $tag$...$tag$), quoted identifiers ("..."), comments (-- and /* */)
//    and numbers are copied as they are. An unclosed bracket, quote or comment runs to the end
//    unchanged, for the server to refuse.
//  - a three-part name whose owner is exactly dbo ([Db].dbo.[Table], any
//    quoting of each part) becomes "Db"."Table": the table of the schema Db;
//  - a query SELECT [DISTINCT|ALL] TOP n ... or TOP (n), n a whole number,
//    without PERCENT or WITH TIES, loses "TOP n" and gets " LIMIT n" after its
//    last token (before a closing ';'), at the top level or as a whole
//    parenthesised subquery, when LIMIT means what TOP meant (see TopToLimit);
//    any other TOP is left for the server to refuse.
// Nothing else changes: no literal, comment or operator is added or removed,
// and with an unclosed run only the quoting changes.
std::string PostgresStatement(std::string_view sql, const PostgresNames& names);

// The names of the tables and columns that need quotes, of every schema of the
// database the session may use (its search_path's and others), read from the
// server's catalog.
PostgresNames ReadPostgresNames(ado::Connection& connection);

}  // namespace qd
