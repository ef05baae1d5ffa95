#pragma once
// CQdMacroCollection: the macro table of one project, looked up by name
// without regard to case. Initialize prepares the project's macro folder (the
// built-in library "Macro76.bas" and the customer's "CustomMacro.bas", written
// from the embedded texts when missing), loads both into module "Global" of
// one script engine, brings tblMacros up to date and reads it. The expression
// solver asks it whether a text is a macro (Exists) and for the macro's text
// (Expand with the macro-argument dictionary: key 2 record ID, key 3
// condition, key 4 revision history). The host's dynamic macro provider is
// asked before the table.

#include <cstdint>
#include <string>

#include "host/components/dynamic_macro_provider.h"
#include "host/data_store.h"
#include "platform/ado/connection.h"
#include "platform/automation/object.h"
#include "platform/scripting/dictionary.h"
#include "platform/vbscript/script_control.h"
#include "qdsql10/macros/macro.h"

namespace qd {

class CQdMacroCollection : public Object {
 public:
  CQdMacroCollection();
  ~CQdMacroCollection() override;
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // The macro of that name (the provider's first); null when there is none.
  Ref<CQdMacro> Item(const std::string& strMacroName) const;
  // Macros of the table (the provider's are not counted).
  int32_t Count() const noexcept { return static_cast<int32_t>(macros_->Count()); }
  // Raises the dictionary's error 32811 for a missing name.
  void Remove(const std::string& strMacroName);
  void RemoveAll() { macros_->RemoveAll(); }
  bool Exists(const std::string& strMacroName) const;
  Variant Items() const { return macros_->Items(); }
  Variant Keys() const { return macros_->Keys(); }

  // oDef: the project's definition data store. strMacrosCodeFolder receives
  // the macro folder (what the caller passed is replaced). oBrnApp: the host
  // application object or Nothing. Failures are reported and raised again.
  void Initialize(Ref<CQdDataStore> oDef, std::string& strMacrosCodeFolder,
                  const Variant& oBrnApp = Variant::Nothing());

  // Library-internal: adds a macro under its name unless one of that name
  // (ignoring case) is already held; false then.
  bool Add(const Ref<CQdMacro>& macro);

  // Runs the named macro with the arguments of the dictionary (record ID 0,
  // condition and history Nothing when absent); Empty when there is no such
  // macro or on failure (logged ".Expand, Line#").
  Variant Expand(const std::string& strMacroName, const Variant& dictMacroArguments);

  // The folder of the project's macro scripts: the application's MacroFolder;
  // else for a Jet definition store ServerName\<DatabaseName without "02.def">;
  // else for SQL Server the application's ServerLocation\<DatabaseName without
  // "02_def">; "" when none applies (reported).
  std::string GetDefaultMacroFolder(CQdDataStore& oDef, const Variant& oBrnApp);
  // Adds nType to an old tblMacros and fills it, once. Raises on failure.
  bool UpdateMacroTable(CQdDataStore& oDef);
  // Reads tblMacros in row order; the first row of a name wins.
  void LoadMacros(ado::Connection& connection, const Variant& oBrnApp, int32_t providerType = 0);
  // Writes text to path (folder created when missing); false on failure.
  bool CreateFileFromText(const std::string& strFilePath, std::string_view strText);
  // The whole file as text; "" on failure.
  std::string GetBodyFromTextFile(const std::string& strFilePath);

  // The script engine of the last Initialize (null before).
  const Ref<vbs::ScriptControl>& ScriptEngine() const noexcept { return engine_; }

 private:
  Ref<scripting::Dictionary> macros_;
  Ref<vbs::ScriptControl> engine_;
  Ref<CQdDynamicMacroProvider> provider_;
  int32_t instance_;
};

}  // namespace qd
