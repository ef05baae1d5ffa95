/*
 * Reads key and value settings from an XML configuration file and answers string lookups from
 * them. LoadConfigResString reads the file on first need through Load and CreateDictionary, which
 * read it with a size bound, parse it with pugixml and collect the keyed children of the
 * appSettings node. A lookup falls back from the file's value to the library's numeric string
 * table and then to the common resources. basConfigReader keeps one lazily built reader per thread
 * for the file beside the loaded module.
 */
#include "qdsql10/sql/config_reader.h"

#include <memory>

#include <pugixml.hpp>

#include "base/bounded_file.h"
#include "common/common_res.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/error.h"
#include "platform/os/paths.h"
#include "platform/os/program_info.h"
#include "qdsql10/sql/library_strings.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdConfigReader";
constexpr const char* kLibraryName = "QdSQL10";
}  // namespace

CQdConfigReader::CQdConfigReader(std::string strConfigFile) : file_(std::move(strConfigFile)) {}

std::optional<CQdConfigReader::Settings> CQdConfigReader::CreateDictionary(const std::string& path,
                                                                           const std::string& xpath) {
  Report report(kClass, "CreateDictionary", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  return GuardOr(report, std::optional<Settings>(), [&]() -> std::optional<Settings> {
    report.At(10);
    // Read through the bounded reader: a FIFO in the file's place would block the open,
    // a link to a device would never end.
    std::string text;
    const FileReadResult read = ReadBoundedFile(os::ToHostPath(path), kMaxConfigFileBytes, text);
    if (!read.ok()) {
      Trace(std::string(kClass) + ".CreateDictionary, File not loaded:" + path + " (" +
            DescribeFileRead(read, "the configuration file", path, kMaxConfigFileBytes) + ")");
      return std::nullopt;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result loaded =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_pi);
    if (!loaded) {
      Trace(std::string(kClass) + ".CreateDictionary, File not loaded:" + path);
      return std::nullopt;
    }
    report.At(20);
    // The first appSettings node anywhere in the document is used; when none exists the read
    // raises.
    pugi::xml_node node = doc.document_element().select_node(xpath.c_str()).node();
    if (!node) RaiseError(err::ObjectVariableNotSet);
    report.At(30);
    Settings settings;
    for (pugi::xml_node child : node.children()) {
      // Only elements carry attributes; a comment or text among the settings is a fault.
      if (child.type() != pugi::node_element) RaiseError(err::ObjectVariableNotSet);
      pugi::xml_attribute key = child.attribute("key");
      // A child without a key is skipped, but a keyed child without a value raises.
      if (!key) continue;
      pugi::xml_attribute value = child.attribute("value");
      if (!value) RaiseError(err::InvalidUseOfNull);
      // try_emplace keeps the first value of a repeated key. Example: two entries keyed "411"
      // leave the value of the first one.
      settings.try_emplace(key.value(), value.value());
    }
    return settings;
  });
}

bool CQdConfigReader::Load(const std::string& strXMLFile) {
  Report report(kClass, "Load", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  return GuardOr(report, false, [&] {
    report.At(10);
    // Holds nullopt after a failed read, which makes a later lookup try to read the file again.
    settings_ = CreateDictionary(strXMLFile, "//appSettings");
    return false;
  });
}

Variant CQdConfigReader::GetValue(const std::string& strKey, int32_t, const Variant&) {
  Report report(kClass, "GetValue", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    if (!settings_) return Variant();
    auto it = settings_->find(strKey);
    if (it == settings_->end()) {
      Trace(std::string(kClass) + ".GetValue, Key not found:" + strKey);
      return Variant();
    }
    return Variant(it->second);
  });
}

std::string CQdConfigReader::LoadConfigResString(const std::string& strID) {
  Report report(kClass, "LoadConfigResString", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    // Only an unread or failed file is read, so an absent file is retried on every lookup.
    if (!settings_) Load(file_);
    report.At(20);
    std::string text = ToText(GetValue(strID, 0));
    // A key stored with an empty value counts as absent and falls through to the tables.
    if (!text.empty()) return text;
    report.At(30);
    // A numeric identifier is answered by the library table alone; an empty result there is
    // returned as it is and is not passed on to the common resources.
    if (IsNumeric(Variant(strID))) return basLibraryStrings::LoadResString(Variant(strID).ToLong());
    report.At(40);
    return basCommonRes::LoadCommonResString(strID);
  });
}

namespace basConfigReader {

namespace {
thread_local std::unique_ptr<CQdConfigReader> t_reader;

// Its address identifies the module that contains this code, so the file is looked for beside the
// library rather than the executable.
void Anchor() {}
}  // namespace

std::string DefaultConfigFile() {
  os::ProgramIdentity module = os::GetProgramIdentity(reinterpret_cast<const void*>(&Anchor));
  return module.folder + "/" + kLibraryName + ".qd.config";
}

CQdConfigReader& ConfigReader() {
  if (!t_reader) t_reader = std::make_unique<CQdConfigReader>(DefaultConfigFile());
  return *t_reader;
}

std::string LoadConfigResString(const std::string& strID) { return ConfigReader().LoadConfigResString(strID); }

void ResetConfigReaderForTesting(const std::string& strConfigFile) {
  // An empty path resets the reader to the default file; the new reader starts with no settings
  // read.
  t_reader = std::make_unique<CQdConfigReader>(strConfigFile.empty() ? DefaultConfigFile() : strConfigFile);
}

}  // namespace basConfigReader

}  // namespace qd
