#include "platform/ado/provider.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "base/text.h"
#include "base/text_compare.h"
#include "platform/ado/data_source_path.h"
#include "platform/ado/odbc_session.h"
#include "platform/ado/sqlite_session.h"

namespace qd::ado {

namespace {

std::string envOr(const std::string& name, const std::string& fallback) {
  const char* v = std::getenv(name.c_str());
  return v && *v ? std::string(v) : fallback;
}

// Provider name without a version suffix: "SQLOLEDB.1" -> "SQLOLEDB".
std::string baseProviderName(const std::string& provider) {
  std::string p = AsciiUpper(provider);
  size_t dot = p.find('.');
  if (dot != std::string::npos) p.erase(dot);
  std::string out;
  for (char c : p)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') out += c;
  return out;
}

std::mutex g_factoriesMutex;
std::map<std::string, SessionFactory>& Factories() {
  static std::map<std::string, SessionFactory> factories;
  return factories;
}

SessionFactory RegisteredFactory(const std::string& provider) {
  std::lock_guard lock(g_factoriesMutex);
  auto found = Factories().find(provider);
  return found == Factories().end() ? SessionFactory() : found->second;
}

// SQL Server's names for this machine ("." and "(local)", also before an instance name)
// mean nothing to an ODBC driver; "tcp:" only says which protocol to use.
std::string ServerForOdbc(std::string server) {
  if (StartsWithNoCase(server, "tcp:")) server.erase(0, 4);
  const std::string host = server.substr(0, server.find_first_of("\\,"));
  if (host == "." || EqualsNoCase(host, "(local)")) server.replace(0, host.size(), "localhost");
  return server;
}

}  // namespace

void registerProvider(const std::string& provider, SessionFactory factory) {
  std::lock_guard lock(g_factoriesMutex);
  const std::string name = baseProviderName(provider);
  if (factory) Factories()[name] = std::move(factory);
  else Factories().erase(name);
}

long ProviderError::number() const {
  switch (kind_) {
    case ProviderErrorKind::LoginRefused: return -2147217843;
    case ProviderErrorKind::Timeout: return -2147217871;
    case ProviderErrorKind::Integrity: return -2147217873;
    case ProviderErrorKind::Connection: return -2147467259;
    case ProviderErrorKind::Syntax: break;
  }
  return -2147217900;
}

ColumnInfo columnTypeFromDeclared(const std::string& declared) {
  ColumnInfo info;
  std::string d = AsciiUpper(declared);
  long size = 0;
  size_t paren = d.find('(');
  if (paren != std::string::npos) {
    size = std::strtol(d.c_str() + paren + 1, nullptr, 10);
    size_t comma = d.find(',', paren);
    if (comma != std::string::npos) info.scale = std::atoi(d.c_str() + comma + 1);
    info.precision = static_cast<int>(size);
    d.erase(paren);
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (d == n) return true;
    return false;
  };
  auto has = [&](const char* part) { return d.find(part) != std::string::npos; };

  if (is({"INTEGER", "INT", "LONG", "INT4", "MEDIUMINT", "COUNTER", "AUTOINCREMENT"})) {
    info.type = adInteger;
    info.definedSize = 4;
  } else if (is({"BIGINT", "INT8", "UNSIGNED BIG INT"})) {
    info.type = adBigInt;
    info.definedSize = 8;
  } else if (is({"SMALLINT", "INT2", "SHORT"})) {
    info.type = adSmallInt;
    info.definedSize = 2;
  } else if (is({"TINYINT", "BYTE"})) {
    info.type = adUnsignedTinyInt;
    info.definedSize = 1;
  } else if (is({"BIT", "BOOLEAN", "BOOL", "YESNO", "LOGICAL"})) {
    info.type = adBoolean;
    info.definedSize = 2;
  } else if (is({"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "FLOAT8"})) {
    info.type = adDouble;
    info.definedSize = 8;
  } else if (is({"SINGLE", "FLOAT4"})) {
    info.type = adSingle;
    info.definedSize = 4;
  } else if (is({"MONEY", "CURRENCY", "SMALLMONEY"})) {
    info.type = adCurrency;
    info.definedSize = 8;
  } else if (is({"NUMERIC", "DECIMAL"})) {
    info.type = adNumeric;
    info.definedSize = 19;
  } else if (is({"DATE"})) {
    info.type = adDBDate;
    info.definedSize = 6;
  } else if (is({"TIME"})) {
    info.type = adDBTime;
    info.definedSize = 6;
  } else if (is({"DATETIME", "TIMESTAMP", "SMALLDATETIME", "DATETIME2"})) {
    info.type = adDBTimeStamp;
    info.definedSize = 16;
  } else if (is({"GUID", "UNIQUEIDENTIFIER"})) {
    info.type = adGUID;
    info.definedSize = 16;
  } else if (has("BLOB") || has("BINARY") || is({"IMAGE"})) {
    info.type = size > 0 ? adVarBinary : adLongVarBinary;
    info.definedSize = size > 0 ? size : 2147483647;
  } else if ((has("CHAR") || has("STRING")) && size > 0) {
    info.type = adVarWChar;
    info.definedSize = size;
  } else if (has("CHAR") || has("TEXT") || has("CLOB") || is({"MEMO", "NOTE", "STRING"})) {
    info.type = adLongVarWChar;
    info.definedSize = 1073741823;
  } else if (has("INT")) {
    info.type = adInteger;
    info.definedSize = 4;
  } else if (has("REAL") || has("FLOA") || has("DOUB")) {
    info.type = adDouble;
    info.definedSize = 8;
  } else {
    // SQLite's numeric affinity and anything unknown: values keep the kind they are stored in.
    info.type = adVariant;
    info.definedSize = 16;
  }
  if (info.type != adNumeric && info.type != adVarWChar && info.type != adVarBinary) info.precision = 0;
  return info;
}

std::string odbcConnectionStringFor(const ConnectionString& cs, const std::string& user, const std::string& password) {
  const std::string provider = baseProviderName(cs.getOr("Provider", ""));
  ConnectionString out;
  if (provider.empty() || provider == "MSDASQL") {
    // Already ODBC keywords; the OLE DB wrapper's own keyword goes.
    out = cs;
    out.remove("Provider");
    if (auto ext = cs.get("Extended Properties")) {
      out.remove("Extended Properties");
      // Named, so that the entries outlive the loop (a temporary's member would not).
      const ConnectionString extended = ConnectionString::parse(*ext);
      for (const auto& [k, v] : extended.entries()) out.set(k, v);
    }
  } else {
    // Another OLE DB provider (SQL Server's): reached through the configured ODBC driver.
    // The driver and everything it loads come from the settings alone, so that a string
    // composed from data ("Data Source=" + a name read from a file) cannot choose them.
    // PostgreSQL's driver is the one Debian's odbc-postgresql registers; every
    // other provider name defaults to FreeTDS (SQL Server).
    const bool postgres = provider == "POSTGRESQL";
    out.set("Driver", envOr("QD_ADO_ODBC_DRIVER_" + provider,
                            postgres ? std::string("PostgreSQL Unicode") : envOr("QD_ADO_ODBC_DRIVER", "FreeTDS")));
    for (const auto& [key, value] : cs.entries()) {
      if (isDriverKeyword(key))
        throw ProviderError(ProviderErrorKind::Connection,
                            "The keyword " + key + " cannot be given for the provider " + provider +
                                ": its ODBC driver comes from the settings",
                            "ADODB.Connection");
      // Quoting keeps the value one value for the driver manager; a driver that reads the
      // string without regard to braces would still see the keyword, so it is refused.
      if (hidesDriverKeyword(value))
        throw ProviderError(ProviderErrorKind::Connection,
                            "The value of " + key + " holds a driver keyword and is refused", "ADODB.Connection");
      if (EqualsNoCase(key, "Provider") || EqualsNoCase(key, "Persist Security Info")) continue;
      if (EqualsNoCase(key, "Data Source") || EqualsNoCase(key, "Server") || EqualsNoCase(key, "Address")) {
        // "host,port" is SQL Server's way of naming a port; "host\instance" goes as it is
        // (FreeTDS asks the server's browser service for the instance's port).
        const std::string server = ServerForOdbc(value);
        size_t comma = server.find(',');
        if (comma != std::string::npos) {
          out.set("Server", server.substr(0, comma));
          out.set("Port", server.substr(comma + 1));
        } else {
          out.set("Server", server);
        }
      } else if (EqualsNoCase(key, "Initial Catalog") || EqualsNoCase(key, "Database")) {
        out.set("Database", value);
      } else if (EqualsNoCase(key, "User ID") || EqualsNoCase(key, "UID")) {
        out.set("UID", value);
      } else if (EqualsNoCase(key, "Password") || EqualsNoCase(key, "PWD")) {
        out.set("PWD", value);
      } else if (EqualsNoCase(key, "Integrated Security") || EqualsNoCase(key, "Trusted_Connection")) {
        if (EqualsNoCase(value, "SSPI") || EqualsNoCase(value, "true") || EqualsNoCase(value, "yes"))
          out.set("Trusted_Connection", "Yes");
      } else if (EqualsNoCase(key, "Connect Timeout") || EqualsNoCase(key, "Application Name") ||
                 EqualsNoCase(key, "Workstation ID")) {
        // Kept by the ADO layer or not meaningful to the driver.
      } else {
        out.set(key, value);
      }
    }
    // psqlODBC reads a whole result into memory unless it reads through a
    // cursor: UseDeclareFetch makes it fetch Fetch rows at a time. 10,000 rows
    // keep memory small (a few MB) and the round trips to the server few.
    if (postgres && !out.has("UseDeclareFetch")) {
      out.set("UseDeclareFetch", "1");
      if (!out.has("Fetch")) out.set("Fetch", "10000");
    }
    if (auto extra = std::getenv("QD_ADO_ODBC_EXTRA")) {
      const ConnectionString extraEntries = ConnectionString::parse(extra);
      for (const auto& [k, v] : extraEntries.entries()) out.set(k, v);
    }
  }
  for (const std::string* value : {&user, &password})
    if (hidesDriverKeyword(*value))
      throw ProviderError(ProviderErrorKind::Connection,
                          "The user name or password holds a driver keyword and is refused", "ADODB.Connection");
  if (!user.empty()) out.set("UID", user);
  if (!password.empty()) out.set("PWD", password);
  try {
    return out.toOdbc();
  } catch (const std::invalid_argument& e) {
    throw ProviderError(ProviderErrorKind::Connection, e.what(), "ADODB.Connection");
  }
}

std::unique_ptr<Session> openSession(const std::string& connectionString, const std::string& user,
                                     const std::string& password, int connectTimeoutSeconds) {
  ConnectionString cs;
  try {
    cs = ConnectionString::parse(connectionString);
  } catch (const std::invalid_argument& e) {
    throw ProviderError(ProviderErrorKind::Connection, e.what(), "ADODB.Connection");
  }
  const std::string provider = baseProviderName(cs.getOr("Provider", ""));
  if (!provider.empty()) {
    if (SessionFactory factory = RegisteredFactory(provider)) return factory(cs, user, password);
  }
  if (provider == "SQLITE" || provider == "SQLITE3") {
    std::string source = cs.getOr("Data Source", cs.getOr("Database", ""));
    if (source.empty())
      throw ProviderError(ProviderErrorKind::Connection, "No Data Source given for the SQLite provider", "SQLite");
    return std::make_unique<SqliteSession>(dataSourceHostPath(source));
  }
  if (provider.empty() && !cs.has("DSN") && !cs.has("Driver") && !cs.has("FileDSN"))
    throw ProviderError(ProviderErrorKind::Connection, "Provider cannot be found. It may not be properly installed.",
                        "ADODB.Connection");
  return std::make_unique<OdbcSession>(odbcConnectionStringFor(cs, user, password), connectTimeoutSeconds);
}

}  // namespace qd::ado
