/*
 * Builds and serves the macro table of one project. Initialize runs a fixed order: it works out
 * the macro folder, writes the two script files from the embedded texts when they are absent,
 * loads their text into one script engine, adds and fills the nType column of tblMacros when it
 * lacks it, then reads each row into a CQdMacro bound to that engine and held in a
 * case-insensitive dictionary keyed by name. Item, Exists and Expand ask the dynamic macro
 * provider first and fall back to that dictionary. Each step runs under a Report guard whose line
 * marks record how far it got.
 */
#include "qdsql10/macros/macro_collection.h"

#include <sys/stat.h>

#include "base/text.h"
#include "common/class_id_generator.h"
#include "common/common_res.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "fs/file_system.h"
#include "host/components/register.h"
#include "host/utilities.h"
#include "platform/automation/error.h"
#include "platform/automation/utf8.h"
#include "platform/os/paths.h"
#include "platform/scripting/file_system_object.h"
#include "platform/scripting/text_stream.h"
#include "qdsql10/macros/embedded_scripts.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdMacroCollection";
constexpr const char* kMacroTable = "tblMacros";
constexpr const char* kFieldName = "tName";
constexpr const char* kFieldFunctionName = "tFunctionName";
constexpr const char* kFieldType = "nType";
constexpr const char* kFieldUsageType = "nUsageType";
constexpr const char* kFieldValuesSource = "tValuesSource";
constexpr const char* kMacroLibraryFile = "Macro76.bas";
constexpr const char* kCustomMacroFile = "CustomMacro.bas";
constexpr size_t kDefinitionSuffixLength = 6;  // "02.def" (Jet) or "02_def" (SQL Server)
// A macro file is compiled whole, which takes tens of bytes for each byte of short
// statements: a larger file, or one that is not a regular file, fails the initialization.
constexpr std::uintmax_t kMaxMacroFileBytes = 4u << 20;

// Checks a macro file before its whole text is read. A path that stat cannot reach returns quietly
// so the later read reports it; a directory, device or other non-regular file raises
// PermissionDenied, and a file over the limit raises OutOfMemory. Example: 4u << 20 is 4,194,304,
// so a 5,000,000-byte file is refused.
void RefuseUnusableMacroFile(const std::string& path) {
  struct stat st {};
  if (::stat(os::ToHostPath(path).c_str(), &st) != 0) return;  // the read reports it
  if (!S_ISREG(st.st_mode))
    RaiseError(err::PermissionDenied, std::string(kClass), "The macro file '" + path + "' is not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxMacroFileBytes)
    RaiseError(err::OutOfMemory, std::string(kClass),
               "The macro file '" + path + "' is larger than " + std::to_string(kMaxMacroFileBytes) + " bytes");
}

// Goes through the dictionary's own Exists and Item members, so a null dictionary or an absent key
// gives the fallback rather than an error; a key that is present with an Empty value still returns
// that Empty value.
Variant ArgumentOr(Object* arguments, int32_t key, Variant fallback) {
  if (!arguments) return fallback;
  if (!arguments->Call("Exists", {Variant(key)}).IsTrue()) return fallback;
  return arguments->Get("Item", {Variant(key)});
}

// The provider's selected macro seen as a CQdMacro.
class ProviderMacro : public CQdMacro {
 public:
  // The properties are copied once from whichever macro the provider has selected, so this must be
  // built right after SelectMacro succeeds; Expand is not copied but forwarded to the shared
  // provider on each call.
  explicit ProviderMacro(Ref<CQdDynamicMacroProvider> provider) : provider_(std::move(provider)) {
    Name(provider_->Name());
    FunctionName(provider_->FunctionName());
    MacroType(provider_->MacroType());
    UsageType(provider_->UsageType());
    ValuesSource(provider_->ValuesSource());
  }
  Variant Expand(const Variant& lngDtsRecordID, const Variant& oExpression,
                 const Variant& recRevisionHistory) override {
    return provider_->Expand(lngDtsRecordID, oExpression, recRevisionHistory);
  }

 private:
  Ref<CQdDynamicMacroProvider> provider_;
};

// The name without its last characters; error 5 when it is shorter.
std::string WithoutSuffix(const std::string& name) {
  // Counts and cuts in characters rather than bytes, so a multi-byte name is never split inside a
  // character. Example: "Sales02.def" has 11 characters, 11 - 6 = 5, giving "Sales"; a name of
  // exactly six characters gives "".
  size_t chars = utf8::CharCount(name);
  if (chars < kDefinitionSuffixLength)
    RaiseError(err::InvalidProcedureCall, std::string(kClass),
               "The database name '" + name + "' is too short to name a macro folder");
  return name.substr(0, utf8::ByteOffset(name, chars - kDefinitionSuffixLength));
}

}  // namespace

CQdMacroCollection::CQdMacroCollection()
    : macros_(MakeRef<scripting::Dictionary>()),
      provider_(MakeRef<CQdDynamicMacroProvider>()),
      instance_(basClassIDGenerator::NextInstanceID()) {
  // Compare mode 1 makes keys ignore case, so "Today" and "TODAY" name one macro and Add refuses
  // the second.
  macros_->SetCompareMode(1);
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdMacroCollection::~CQdMacroCollection() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

void CQdMacroCollection::Initialize(Ref<CQdDataStore> oDef, std::string& strMacrosCodeFolder, const Variant& oBrnApp) {
  Report report(kClass, "Initialize", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  Guard(report, [&] {
    report.At(10);
    if (!oDef) RaiseError(err::ObjectRequired, std::string(kClass), "Initialize needs the definition data store");
    RegisterHostComponents();
    auto engine = MakeRef<vbs::ScriptControl>();
    report.At(20);
    // The folder is written into the caller's string before any file is touched, so the caller
    // holds it even when a later step fails.
    strMacrosCodeFolder = GetDefaultMacroFolder(*oDef, oBrnApp);
    report.At(30);
    // With a blank folder these embedded texts go straight to the engine and nothing is written to
    // disk.
    std::string libraryText(EmbeddedMacroText(kMacroLibraryResource));
    std::string customText(EmbeddedMacroText(kCustomMacroResource));
    if (!IsBlank(strMacrosCodeFolder, " ")) {
      // The files on disk are the project's scripts; the embedded texts only
      // create them when missing, so an edited file takes their place.
      CQdFileSystem fs;
      std::string folder = fs.AddPathToDir(strMacrosCodeFolder);
      std::string libraryPath = folder + kMacroLibraryFile;
      std::string customPath = folder + kCustomMacroFile;
      report.At(40);
      if (!fs.CheckFileExists(libraryPath, true)) CreateFileFromText(libraryPath, libraryText);
      if (!fs.CheckFileExists(customPath, true)) CreateFileFromText(customPath, customText);
      report.At(50);
      // Runs after the files may have been created, so a freshly written file passes the same type
      // and size test as an existing one before either is read whole.
      RefuseUnusableMacroFile(libraryPath);
      RefuseUnusableMacroFile(customPath);
      libraryText = GetBodyFromTextFile(libraryPath);
      customText = GetBodyFromTextFile(customPath);
    }
    report.At(60);
    if (engine->Language().empty()) {
      engine->SetLanguage("VBScript");
      // The library is added before the custom script.
      engine->AddCode(libraryText);
      engine->AddCode(customText);
    }
    // Assigned only after the code has been added, so a raise from AddCode leaves the previous
    // engine in place.
    engine_ = engine;
    report.At(70);
    // Must come before LoadMacros, which reads nType from every row without first checking that
    // the column exists.
    UpdateMacroTable(*oDef);
    report.At(80);
    Ref<ado::Connection> connection = oDef->GetConnection(brnDSEnsureOpenConnection);
    // Each loaded macro is bound to engine_, which is why the engine is assigned before this call.
    LoadMacros(*connection, oBrnApp, oDef->ProviderType);
    report.At(90);
    provider_->Initialize(oBrnApp);
  });
}

std::string CQdMacroCollection::GetDefaultMacroFolder(CQdDataStore& oDef, const Variant& oBrnApp) {
  Report report(kClass, "GetDefaultMacroFolder", &SharedApplicationLogger());
  report.LineLabel(", @ Line #");
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    // A non-object oBrnApp is treated as no application, which leaves only the Jet branch able to
    // build a folder.
    Object* app = oBrnApp.IsObject() ? oBrnApp.AsObject() : nullptr;
    std::string folder;
    if (app) folder = ToText(app->Get("MacroFolder"));
    report.At(20);
    // The application's MacroFolder wins when it is not blank. Otherwise Jet joins ServerName to
    // the database name without its suffix; SQL Server needs an application for ServerLocation;
    // any other provider type, or SQL Server without an application, returns the blank folder.
    if (IsBlank(folder, " ") && oDef.ProviderType == brnProviderJet) {
      folder = CQdFileSystem().AddPathToDir(oDef.ServerName) + WithoutSuffix(oDef.DatabaseName);
    } else if (IsBlank(folder, " ") && app && oDef.ProviderType == brnProviderSQLServer) {
      report.At(30);
      Report(kClass, "GetDefaultMacroFolder", &SharedApplicationLogger())
          .Log(std::string(kClass) + ".GetDefaultMacroFolder, Getting the Macro project path from the DEF datastore.");
      folder = CQdFileSystem().AddPathToDir(ToText(app->Get("ServerLocation"))) + WithoutSuffix(oDef.DatabaseName);
      if (IsBlank(folder, " "))
        Report(kClass, "GetDefaultMacroFolder", &SharedApplicationLogger())
            .Log(std::string(kClass) +
                 ".GetDefaultMacroFolder, Could not get the project path from the DEF datastore.");
    }
    return folder;
  });
}

bool CQdMacroCollection::UpdateMacroTable(CQdDataStore& oDef) {
  Report report(kClass, "UpdateMacroTable", &SharedApplicationLogger());
  return Guard(report, [&] {
    Ref<ado::Connection> connection = oDef.GetConnection(brnDSEnsureOpenConnection);
    // The presence of nType marks the table as already updated, so the UPDATE statements run only
    // on the call that adds the column.
    if (ColumnExists(*connection, kMacroTable, kFieldType, oDef.ProviderType)) return true;
    // Column type 4: long integer.
    AddColumn(*connection, kMacroTable, kFieldType, "INTEGER", oDef.ProviderType);
    const std::string head = std::string("UPDATE [") + kMacroTable + "] SET [" + kFieldType + "]=";
    const std::string byFunction = std::string(" WHERE [") + kFieldFunctionName + "] IN (";
    // The first three statements set nType by function name. Example: the second reads UPDATE
    // [tblMacros] SET [nType]=2 WHERE [tFunctionName] IN ('GetMacroUser'). The fourth matches by
    // the localized display name in tName and also rewrites that row's function name.
    const std::string statements[] = {
        head + "1" + byFunction +
            "'GetMacroThisYear','GetMacroToday','GetMacroThisMonth','GetMacroThisQuarter','GetMacroThisYear' ) ",
        head + "2" + byFunction + "'GetMacroUser') ",
        head + "3" + byFunction + "'GetMacroOwner','GetMacroPreviousOwner','GetMacroOriginator') ",
        head + "4" + ", [" + kFieldFunctionName + "]='GetMacroIsUserInGroup' WHERE [" + kFieldName + "] IN ('" +
            // A translated resource text must not be able to end the literal.
            QdStrMan_EscapeQuotes(Variant(basCommonRes::LoadCommonResString("MACRO_USER_IN_GROUP"))) + "') ",
    };
    // SqlForProvider adapts each statement to the provider's dialect before it runs, and the
    // statements run in array order.
    for (const std::string& sql : statements) connection->Execute(SqlForProvider(sql, oDef.ProviderType));
    return true;
  });
}

void CQdMacroCollection::LoadMacros(ado::Connection& connection, const Variant& oBrnApp, int32_t providerType) {
  Report report(kClass, "LoadMacros", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  Guard(report, [&] {
    report.At(10);
    Ref<ado::Recordset> rs =
        connection.Execute(SqlForProvider(std::string("SELECT * FROM [") + kMacroTable + "]", providerType));
    // The optional columns are probed once on the recordset, so an older table without them still
    // loads and those properties are simply not set.
    bool hasUsageType = rs->FindField(kFieldUsageType) >= 0;
    bool hasValuesSource = rs->FindField(kFieldValuesSource) >= 0;
    report.At(20);
    while (!rs->Eof()) {
      auto macro = MakeRef<CQdMacro>();
      macro->Initialize(engine_, oBrnApp);
      macro->Name(ToText(rs->Value(kFieldName)));
      macro->FunctionName(ToText(rs->Value(kFieldFunctionName)));
      macro->MacroType(ToLong(rs->Value(kFieldType)));
      if (hasUsageType) macro->UsageType(ToLong(rs->Value(kFieldUsageType)));
      if (hasValuesSource) macro->ValuesSource(ToText(rs->Value(kFieldValuesSource)));
      // Add ignores a row whose name, ignoring case, is already held, which makes the first such
      // row win.
      Add(macro);
      rs->MoveNext();
    }
    report.At(30);
    CloseRecordset(rs);
  });
}

bool CQdMacroCollection::CreateFileFromText(const std::string& strFilePath, std::string_view strText) {
  Report report(kClass, "CreateFileFromText", &SharedApplicationLogger());
  // Each step records its line mark together with a fixed message that carries the file path, so a
  // failure report names the file.
  auto at = [&](int32_t line) {
    report.At(line);
    report.FixedMessage(std::string(kClass) + ".CreateFileFromText, Line#" + std::to_string(line) +
                        " , File:" + strFilePath);
  };
  return GuardOr(report, false, [&] {
    at(10);
    Trace(std::string(kClass) + ".CreateFileFromText, Start, File:" + strFilePath);
    CQdFileSystem fs;
    std::string folder, file, ext;
    fs.SplitFilePath(strFilePath, folder, file, ext);
    at(20);
    // The folder is created first because creating the text file does not create missing folders.
    if (!fs.CheckFolderExists(folder, true)) fs.CreateFolder(folder);
    at(30);
    auto fso = MakeRef<scripting::FileSystemObject>();
    // The arguments ask to overwrite an existing file and to write ANSI text rather than Unicode.
    Ref<scripting::TextStream> stream = fso->CreateTextFile(strFilePath, true, false);
    stream->Write(std::string(strText));
    stream->Close();
    Trace(std::string(kClass) + ".CreateFileFromText, Finish, File:" + strFilePath);
    return true;
  });
}

std::string CQdMacroCollection::GetBodyFromTextFile(const std::string& strFilePath) {
  Report report(kClass, "GetBodyFromTextFile", &SharedApplicationLogger());
  auto at = [&](int32_t line) {
    report.At(line);
    report.FixedMessage(std::string(kClass) + ".GetBodyFromTextFile, Line#" + std::to_string(line) +
                        " , File:" + strFilePath);
  };
  return GuardOr(report, std::string(), [&] {
    at(10);
    Trace(std::string(kClass) + ".GetBodyFromTextFile, Start, File:" + strFilePath);
    auto fso = MakeRef<scripting::FileSystemObject>();
    Ref<scripting::TextStream> stream =
        fso->OpenTextFile(strFilePath, scripting::ForReading, false, scripting::TristateFalse);
    at(20);
    // ReadAll raises on a stream that is already at its end, so an empty file is detected first
    // and gives "".
    std::string body = stream->AtEndOfStream() ? std::string() : stream->ReadAll();
    stream->Close();
    Trace(std::string(kClass) + ".GetBodyFromTextFile, Finish, File:" + strFilePath);
    return body;
  });
}

Ref<CQdMacro> CQdMacroCollection::Item(const std::string& strMacroName) const {
  Report report(kClass, "Item", &SharedApplicationLogger());
  return Guard(report, [&]() -> Ref<CQdMacro> {
    // A provider macro shadows a table macro of the same name; each hit builds a new wrapper.
    if (provider_->SelectMacro(strMacroName)) return MakeRef<ProviderMacro>(provider_);
    const Variant* found = macros_->Find(Variant(strMacroName));
    if (!found || !found->IsObject()) return nullptr;
    // The dynamic_cast yields a null Ref when the stored object is not a CQdMacro.
    return Ref<CQdMacro>(dynamic_cast<CQdMacro*>(found->AsObject()));
  });
}

bool CQdMacroCollection::Exists(const std::string& strMacroName) const {
  return provider_->Exists(strMacroName) || macros_->Exists(Variant(strMacroName));
}

void CQdMacroCollection::Remove(const std::string& strMacroName) { macros_->Remove(Variant(strMacroName)); }

bool CQdMacroCollection::Add(const Ref<CQdMacro>& macro) {
  // A null macro is refused as well as a duplicate name.
  if (!macro || macros_->Exists(Variant(macro->Name()))) return false;
  macros_->Add(Variant(macro->Name()), Variant(macro));
  return true;
}

Variant CQdMacroCollection::Expand(const std::string& strMacroName, const Variant& dictMacroArguments) {
  Report report(kClass, "Expand", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    Object* arguments = dictMacroArguments.IsObject() ? dictMacroArguments.AsObject() : nullptr;
    // The keys are read in the order 2, 4, 3, while macro->Expand takes record ID, expression and
    // history, in that order.
    Variant recordID = ArgumentOr(arguments, 2, Variant(0));
    Variant history = ArgumentOr(arguments, 4, Variant::Nothing());
    Variant expression = ArgumentOr(arguments, 3, Variant::Nothing());
    report.At(20);
    Ref<CQdMacro> macro = Item(strMacroName);
    // An unknown name gives Empty rather than an error.
    if (!macro) return Variant();
    return macro->Expand(recordID, expression, history);
  });
}

Ref<Enumerator> CQdMacroCollection::NewEnum() { return macros_->NewEnum(); }

const ClassInfo* CQdMacroCollection::Class() const {
  // Built once on first use. Item is the default member, so indexing the collection by name
  // reaches Item.
  static const ClassInfo info =
      ClassBuilder<CQdMacroCollection, HostConversions>("CQdMacroCollection")
          .Get("Item", &CQdMacroCollection::Item)
          .Default()
          .Get("Count", &CQdMacroCollection::Count)
          .Method("Remove", &CQdMacroCollection::Remove)
          .Method("RemoveAll", &CQdMacroCollection::RemoveAll)
          .Method("Exists", &CQdMacroCollection::Exists)
          .Method("Items", &CQdMacroCollection::Items)
          .Method("Keys", &CQdMacroCollection::Keys)
          .Method("Initialize",
                  [](CQdMacroCollection& c, Args a) {
                    // Any object that is not a CQdDataStore raises TypeMismatch before Initialize
                    // runs.
                    auto* def = dynamic_cast<CQdDataStore*>(a[0].ToObject().get());
                    if (!def) RaiseError(err::TypeMismatch, "CQdMacroCollection", "oDef must be a CQdDataStore");
                    std::string folder = ToText(a.Opt(1, Variant("")));
                    c.Initialize(Ref<CQdDataStore>(def), folder, a.Opt(2, Variant::Nothing()));
                    // The computed folder is copied back into argument 1 only when the caller
                    // passed one, so a by-reference caller sees the folder that was used.
                    if (a.Has(1)) a[1] = Variant(folder);
                  },
                  {1, 3})
          .Build();
  return &info;
}

}  // namespace qd
