/*
 * Reads and writes recordsets in the XML persistence form. A Schema section holds an ElementType
 * with one AttributeType per column and its datatype facets, and a data section holds one row
 * element per record, whose attributes carry the values that are not Null. parseRowsetXml builds a
 * RowsetXml of ColumnInfo and rows of optional strings: it matches element and attribute names by
 * their local part and decodes attribute escapes itself. writeRowsetXml writes the same shape with
 * the s, dt, rs and z prefixes. The two type tables, xmlTypeOf and adoTypeOf, translate between
 * field types and the dt:type and rs:dbtype pair. limitedLength ties each text or binary value to
 * its column's dt:maxLength, on reading and on writing. Parsing failures throw std::runtime_error
 * with a readable message.
 */
#include "platform/ado/rowset_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/automation/utf8.h"

namespace qd::ado {

namespace {

// Namespace URIs declared on the root for the s, dt, rs and z prefixes. Reading never compares
// them, because names are matched by local part only.
const char* const kNsSchema = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
const char* const kNsDataType = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
const char* const kNsRowset = "urn:schemas-microsoft-com:rowset";
const char* const kNsRow = "#RowsetSchema";

// Names are matched by local part: files written by other tools use other prefixes.
const char* localName(const char* qualified) {
  // Returns everything after the first colon, so "rs:name" gives "name". A name without a prefix
  // is returned whole.
  const char* colon = std::strchr(qualified, ':');
  return colon ? colon + 1 : qualified;
}

bool isNamed(const pugi::xml_node& n, const char* local) { return std::strcmp(localName(n.name()), local) == 0; }

// Returns the first element child with that local name, or an empty node that tests false. Lookups
// on an empty pugixml node return empty nodes again, so a missing parent needs no separate check.
pugi::xml_node child(const pugi::xml_node& parent, const char* local) {
  for (pugi::xml_node c : parent.children())
    if (c.type() == pugi::node_element && isNamed(c, local)) return c;
  return {};
}

// Namespace declarations are skipped, so xmlns:name is never taken for a name attribute. A missing
// attribute reads as "" through value(), and atoi or atol of "" gives 0.
pugi::xml_attribute attr(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_attribute a : n.attributes())
    if (std::strcmp(localName(a.name()), local) == 0 && std::strncmp(a.name(), "xmlns", 5) != 0) return a;
  return {};
}

// Only these four spellings count as true. A missing attribute, or any other text such as "yes",
// counts as false.
bool truthy(const pugi::xml_attribute& a) {
  if (!a) return false;
  std::string v = a.value();
  return v == "true" || v == "True" || v == "1" || v == "TRUE";
}

struct TypeName {
  const char* dtType;
  const char* dbType;  // rs:dbtype or null
};

// Maps a field type to the dt:type and optional rs:dbtype written for it. Unlisted types are
// written as plain string with no dbtype, so they read back as wide text.
TypeName xmlTypeOf(int adoType) {
  switch (adoType) {
    case adInteger: return {"int", nullptr};
    case adSmallInt: return {"i2", nullptr};
    case adTinyInt: return {"i1", nullptr};
    case adUnsignedTinyInt: return {"ui1", nullptr};
    case adBigInt: return {"i8", nullptr};
    case adSingle: return {"r4", nullptr};
    case adDouble: return {"float", nullptr};
    case adCurrency: return {"number", "currency"};
    case adNumeric: return {"number", "numeric"};
    case adDecimal: return {"number", "decimal"};
    case adBoolean: return {"boolean", nullptr};
    case adDate: return {"dateTime", "variantdate"};
    case adDBTimeStamp: return {"dateTime", "timestamp"};
    case adDBDate: return {"date", nullptr};
    case adDBTime: return {"time", nullptr};
    case adGUID: return {"uuid", nullptr};
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return {"bin.hex", nullptr};
    case adChar:
    case adVarChar:
    case adLongVarChar: return {"string", "str"};
    case adVariant: return {"string", "variant"};
    default: return {"string", nullptr};
  }
}

// The reverse mapping. Types with no exact field type widen: ui2 becomes adInteger, and ui4 and
// ui8 become adBigInt. Under "number", rs:dbtype picks currency, decimal or numeric; under
// "dateTime", it separates a variant date from a timestamp. Example: dt:type "string" with
// rs:dbtype "str" and rs:long true gives adLongVarChar, and with no dbtype it gives
// adLongVarWChar.
int adoTypeOf(const std::string& dtType, const std::string& dbType, bool isLong, bool fixed) {
  if (dtType == "int" || dtType == "i4") return adInteger;
  if (dtType == "i2") return adSmallInt;
  if (dtType == "i1") return adTinyInt;
  if (dtType == "ui1") return adUnsignedTinyInt;
  if (dtType == "i8") return adBigInt;
  if (dtType == "ui2") return adInteger;
  if (dtType == "ui4" || dtType == "ui8") return adBigInt;
  if (dtType == "r4") return adSingle;
  if (dtType == "float" || dtType == "r8") return adDouble;
  if (dtType == "number" || dtType == "fixed.14.4") {
    if (dbType == "currency" || dtType == "fixed.14.4") return adCurrency;
    if (dbType == "decimal") return adDecimal;
    return adNumeric;
  }
  if (dtType == "boolean") return adBoolean;
  if (dtType == "dateTime" || dtType == "dateTime.tz") return dbType == "variantdate" ? adDate : adDBTimeStamp;
  if (dtType == "date") return adDBDate;
  if (dtType == "time" || dtType == "time.tz") return adDBTime;
  if (dtType == "uuid") return adGUID;
  if (dtType == "bin.hex" || dtType == "bin.base64") return isLong ? adLongVarBinary : (fixed ? adBinary : adVarBinary);
  if (dbType == "variant") return adVariant;
  if (dbType == "str") return isLong ? adLongVarChar : (fixed ? adChar : adVarChar);
  // Any other dt:type, including "string" and unknown names, ends here as wide text, either long,
  // fixed or variable.
  return isLong ? adLongVarWChar : (fixed ? adWChar : adVarWChar);
}

bool isLongType(int t) { return t == adLongVarWChar || t == adLongVarChar || t == adLongVarBinary; }
// The types that are written with rs:fixedlength true.
bool isFixedType(int t) {
  switch (t) {
    case adChar:
    case adWChar:
    case adBinary:
    case adInteger:
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBigInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adBoolean:
    case adDate:
    case adDBTimeStamp:
    case adDBDate:
    case adDBTime:
    case adGUID:
    case adNumeric:
    case adDecimal: return true;
    default: return false;
  }
}

// The precision written when a column has none of its own. A result of 0 means no rs:precision
// attribute is written.
int defaultPrecision(int t) {
  switch (t) {
    case adInteger: return 10;
    case adSmallInt: return 5;
    case adTinyInt:
    case adUnsignedTinyInt: return 3;
    case adBigInt:
    case adCurrency: return 19;
    case adSingle: return 7;
    case adDouble: return 15;
    case adDBTimeStamp: return 23;
    default: return 0;
  }
}

// An attribute name the data section can use; other names get an alias ("c1", "c2", ...).
bool isXmlName(const std::string& s) {
  // A letter, an underscore or any byte of 0x80 or more may start the name, so UTF-8 names pass;
  // later characters may also be digits, hyphens or dots. Example: "Order Date" fails on its
  // space, and "xmlId" fails on its prefix; both get an alias.
  if (s.empty()) return false;
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  if (!start(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!(start(c) || std::isdigit(c) || c == '-' || c == '.')) return false;
  return s.rfind("xml", 0) != 0 && s.rfind("XML", 0) != 0;
}

// Attribute values are read with escapes left alone and decoded here, so that a
// reference to the NUL character (&#0;), which XML does not allow, refuses the
// file instead of silently cutting the text at it: nothing for such a value.
std::optional<std::string> decodeValue(const char* raw) {
  std::string out;
  for (const char* p = raw; *p; ++p) {
    if (*p != '&') {
      out += *p;
      continue;
    }
    // The reference runs up to the next semicolon. With no semicolon the name is empty, matches
    // nothing, and the '&' is kept as text.
    const char* semicolon = std::strchr(p, ';');
    std::string_view name = semicolon ? std::string_view(p + 1, static_cast<size_t>(semicolon - p - 1)) : "";
    static const std::pair<std::string_view, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [entity, c] : kEntities) {
      if (name == entity) {
        out += c;
        done = true;
      }
    }
    // Numeric references are decimal (&#65;) or hex (&#x41;). The digits must fill the whole name
    // and the code must lie within Unicode; otherwise the reference is kept as written. Example:
    // "&#x41;" gives digits "41" in base 16, code 65, appended as "A".
    if (!done && name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x';
      std::string_view digits = name.substr(hex ? 2 : 1);
      uint32_t code = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      if (!digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() && code <= 0x10FFFF) {
        // Either &#0; or &#x0; refuses the whole value.
        if (code == 0) return std::nullopt;
        utf8::Append(out, static_cast<char32_t>(code));
        done = true;
      }
    }
    // Jumps to the semicolon, and the loop's ++p then steps past it.
    if (done) p = semicolon;
    else out += '&';  // not a reference: kept as written
  }
  return out;
}

bool isTextColumn(int t) {
  switch (t) {
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarWChar: return true;
    default: return false;
  }
}

bool isBinaryColumn(int t) { return t == adBinary || t == adVarBinary || t == adLongVarBinary; }

// The length dt:maxLength limits: characters of a text, bytes of binary data (two hex digits each).
std::optional<size_t> limitedLength(const std::string& value, int adoType) {
  // Example: a text value "héllo" counts 5 characters in 6 bytes, and a binary value "0A1B" counts
  // 2 bytes. Other types have no length to limit.
  if (isTextColumn(adoType)) return utf8::CharCount(value);
  if (isBinaryColumn(adoType)) return value.size() / 2;
  return std::nullopt;
}

}  // namespace

RowsetXml parseRowsetXml(const std::string& xmlText) {
  pugi::xml_document doc;
  // parse_escapes is cleared so that decodeValue receives attribute values with their references
  // still raw.
  pugi::xml_parse_result ok = doc.load_buffer(
      xmlText.data(), xmlText.size(), (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_escapes);
  if (!ok) throw std::runtime_error(std::string("The XML is not well formed: ") + ok.description());
  // Schema and data are looked up among the root's children by local name, so any prefix and any
  // root element name are accepted.
  pugi::xml_node root = doc.document_element();
  pugi::xml_node schema = child(root, "Schema");
  if (!schema) throw std::runtime_error("The XML has no rowset schema");
  pugi::xml_node rowType = child(schema, "ElementType");
  if (!rowType) throw std::runtime_error("The rowset schema has no row element type");

  RowsetXml out;
  std::vector<std::string> attrNames;
  std::vector<int> numbers;
  std::vector<long> maxLengths;  // as given in the file; 0 when absent
  // Each AttributeType becomes one column, in document order. Its position among them is the
  // column index the rows are stored under.
  for (pugi::xml_node at : rowType.children()) {
    if (at.type() != pugi::node_element || !isNamed(at, "AttributeType")) continue;
    ColumnInfo col;
    // dataName comes from the first attribute whose local name is "name". The loop below looks for
    // a prefixed one, such as rs:name, to hold the column's own name, and the last such attribute
    // wins.
    auto dataName = decodeValue(attr(at, "name").value());
    pugi::xml_attribute alias = attr(at, "name");
    // rs:name holds the real column name when the data section uses an alias.
    for (pugi::xml_attribute a : at.attributes())
      if (std::strcmp(a.name(), "name") != 0 && std::strcmp(localName(a.name()), "name") == 0) alias = a;
    auto name = decodeValue(alias.value());
    if (!dataName || !name) throw std::runtime_error("A column name holds a reference to the NUL character (&#0;)");
    col.name = *name;
    // Type facets sit on a datatype child when there is one, otherwise on the AttributeType
    // itself.
    pugi::xml_node dt = child(at, "datatype");
    pugi::xml_node typeSource = dt ? dt : at;
    std::string dtType = attr(typeSource, "type").value();
    std::string dbType = attr(typeSource, "dbtype").value();
    bool isLong = truthy(attr(typeSource, "long"));
    bool fixed = truthy(attr(typeSource, "fixedlength"));
    // With neither dt:type nor rs:dbtype, the column is variable wide text.
    col.type = dtType.empty() && dbType.empty() ? adVarWChar : adoTypeOf(dtType, dbType, isLong, fixed);
    // A missing or non-numeric maxLength parses as 0, meaning no declared size.
    col.definedSize = std::atol(attr(typeSource, "maxLength").value());
    // The length as the file gives it is kept before the default below replaces a 0, so that only
    // a declared length limits row values.
    maxLengths.push_back(col.definedSize > 0 ? col.definedSize : 0);
    // Example: with no maxLength, a long text column gets 2147483647 and any other column gets
    // 255.
    if (col.definedSize == 0) col.definedSize = isLongType(col.type) ? 2147483647 : 255;
    col.precision = std::atoi(attr(typeSource, "precision").value());
    col.scale = std::atoi(attr(typeSource, "scale").value());
    pugi::xml_attribute nullable = attr(at, "nullable");
    pugi::xml_attribute maybenull = attr(typeSource, "maybenull");
    // rs:nullable on the AttributeType wins over rs:maybenull on the datatype. With neither
    // attribute, the column accepts Null.
    col.nullable = nullable ? truthy(nullable) : (maybenull ? truthy(maybenull) : true);
    numbers.push_back(std::atoi(attr(at, "number").value()));
    attrNames.push_back(*dataName);
    out.columns.push_back(std::move(col));
  }
  if (out.columns.empty()) throw std::runtime_error("The rowset schema defines no columns");

  // Row attributes are found by data name. If two columns share a data name, emplace keeps the
  // first.
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < attrNames.size(); ++i) index.emplace(attrNames[i], i);

  pugi::xml_node data = child(root, "data");
  // A missing data section is an empty node with no children, so the result has columns and no
  // rows.
  for (pugi::xml_node row : data.children()) {
    if (row.type() != pugi::node_element || !isNamed(row, "row")) continue;
    // Every value starts absent, that is Null, so an attribute a row leaves out stays Null.
    std::vector<std::optional<std::string>> values(out.columns.size());
    for (pugi::xml_attribute a : row.attributes()) {
      // Row attributes are matched by their full name, not by local part.
      auto it = index.find(a.name());
      if (it == index.end()) continue;  // attributes the schema does not define are ignored
      const ColumnInfo& col = out.columns[it->second];
      auto decoded = decodeValue(a.value());
      if (!decoded)
        throw std::runtime_error(
            "Row " + std::to_string(out.rows.size() + 1) + ", column '" + col.name +
            "': the value holds a reference to the NUL character (&#0;), which XML does not allow");
      std::string value = std::move(*decoded);
      auto length = limitedLength(value, col.type);
      // Example: with dt:maxLength 10, an 11-character text value throws. A column whose declared
      // length was 0 is never checked.
      if (length && maxLengths[it->second] > 0 && *length > static_cast<size_t>(maxLengths[it->second]))
        throw std::runtime_error("Row " + std::to_string(out.rows.size() + 1) + ", column '" + col.name +
                                 "': the value is longer than its dt:maxLength of " +
                                 std::to_string(maxLengths[it->second]));
      values[it->second] = std::move(value);
    }
    out.rows.push_back(std::move(values));
  }
  (void)numbers;
  return out;
}

std::string writeRowsetXml(const RowsetXml& rowset) {
  pugi::xml_document doc;
  // The root element is named xml and declares the s, dt, rs and z prefixes that every element and
  // attribute name below uses.
  pugi::xml_node root = doc.append_child("xml");
  root.append_attribute("xmlns:s") = kNsSchema;
  root.append_attribute("xmlns:dt") = kNsDataType;
  root.append_attribute("xmlns:rs") = kNsRowset;
  root.append_attribute("xmlns:z") = kNsRow;
  pugi::xml_node schema = root.append_child("s:Schema");
  schema.append_attribute("id") = "RowsetSchema";
  pugi::xml_node rowType = schema.append_child("s:ElementType");
  rowType.append_attribute("name") = "row";
  rowType.append_attribute("content") = "eltOnly";
  rowType.append_attribute("rs:updatable") = "true";

  // A column whose name is no XML name goes by an alias in the rows, one that no other
  // column uses as its own name ("c1" may be taken).
  std::set<std::string> used;
  // Real names that are valid XML names are reserved first, so an alias can never take one of
  // them.
  for (const ColumnInfo& col : rowset.columns)
    if (isXmlName(col.name)) used.insert(col.name);
  std::vector<std::string> attrNames;
  for (size_t i = 0; i < rowset.columns.size(); ++i) {
    const ColumnInfo& col = rowset.columns[i];
    std::string dataName = col.name;
    if (!isXmlName(col.name)) {
      // An alias starts at the column's ordinal and counts up past any taken name. Example: with
      // columns "c2" and "my col", the second tries "c2", finds it reserved, and becomes "c3".
      size_t n = i + 1;
      while (!used.insert(dataName = "c" + std::to_string(n)).second) ++n;
    }
    attrNames.push_back(dataName);
    pugi::xml_node at = rowType.append_child("s:AttributeType");
    at.append_attribute("name") = dataName.c_str();
    // rs:name is written only for aliased columns, which is where parseRowsetXml finds the real
    // name.
    if (dataName != col.name) at.append_attribute("rs:name") = col.name.c_str();
    at.append_attribute("rs:number") = static_cast<unsigned>(i + 1);
    // A column that is not nullable gets no rs:nullable; instead it gets rs:maybenull false below,
    // which the reader turns back into a column that is not nullable.
    if (col.nullable) at.append_attribute("rs:nullable") = "true";
    at.append_attribute("rs:writeunknown") = "true";
    pugi::xml_node dt = at.append_child("s:datatype");
    TypeName tn = xmlTypeOf(col.type);
    dt.append_attribute("dt:type") = tn.dtType;
    if (tn.dbType) dt.append_attribute("rs:dbtype") = tn.dbType;
    // A provider's declared size can be smaller than what its rows hold; the file must read back.
    long maxLength = col.definedSize;
    for (const auto& row : rowset.rows) {
      auto length = i < row.size() && row[i] ? limitedLength(*row[i], col.type) : std::nullopt;
      if (maxLength > 0 && length && *length > static_cast<size_t>(maxLength))
        maxLength = static_cast<long>(std::min<size_t>(*length, 2147483647));
    }
    dt.append_attribute("dt:maxLength") = maxLength;
    // rs:scale goes only on numeric, decimal and timestamp columns. rs:precision is written only
    // when nonzero; for example, an adInteger with no precision of its own gets 10.
    int precision = col.precision ? col.precision : defaultPrecision(col.type);
    if (col.type == adNumeric || col.type == adDecimal || col.type == adDBTimeStamp)
      dt.append_attribute("rs:scale") = col.scale;
    if (precision) dt.append_attribute("rs:precision") = precision;
    if (isFixedType(col.type)) dt.append_attribute("rs:fixedlength") = "true";
    if (isLongType(col.type)) dt.append_attribute("rs:long") = "true";
    if (!col.nullable) dt.append_attribute("rs:maybenull") = "false";
  }
  rowType.append_child("s:extends").append_attribute("type") = "rs:rowbase";

  // Each row becomes one z:row. A Null value gets no attribute, which the reader turns back into
  // Null, and values past the column count are not written.
  pugi::xml_node data = root.append_child("rs:data");
  for (const auto& row : rowset.rows) {
    pugi::xml_node z = data.append_child("z:row");
    for (size_t i = 0; i < row.size() && i < attrNames.size(); ++i)
      if (row[i]) z.append_attribute(attrNames[i].c_str()) = row[i]->c_str();
  }
  std::ostringstream out;
  // The output is indented with tabs and has no XML declaration. pugixml escapes markup characters
  // in attribute values as it saves.
  doc.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

}  // namespace qd::ado
