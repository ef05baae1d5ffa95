#pragma once
// CQdApplication: the host application object of a session (who is logged on,
// the project, session values and feature rights, where the project's macro
// scripts live). CQdApplicationAdapter: the object handed to macro scripts in
// its place, which reaches the application's members by name.

#include <string>

#include "host/project.h"
#include "platform/automation/object.h"
#include "platform/scripting/dictionary.h"

namespace qd {

class CQdApplication : public Object {
 public:
  CQdApplication();
  const ClassInfo* Class() const override;

  // The application of a project: the project file's "Application" member
  // (host/README.md) read into User, Properties, Features, MacroFolder and
  // ServerLocation. A member that does not follow the format raises error 5.
  static Ref<CQdApplication> FromProject(Ref<CQdProject> project);

  std::string User;  // logon name of the current user
  Ref<CQdProject> CurrentProject;
  Ref<scripting::Dictionary> Properties;  // session values by text key
  Ref<scripting::Dictionary> Features;    // feature rights of the user, by number
  std::string MacroFolder;                // folder of the project's macro scripts; may be empty
  std::string ServerLocation;             // folder under which SQL Server projects keep their files

  // The system data stores (those of the current project; none without one).
  Ref<CQdDataStoreCollection> DataStores() const;
};

class CQdApplicationAdapter : public Object {
 public:
  explicit CQdApplicationAdapter(Ref<Object> application) : application_(std::move(application)) {}
  const ClassInfo* Class() const override;

  // The object scripts receive for oBrnApp: an adapter, or Nothing when
  // oBrnApp is not an object.
  static Variant ForScripts(const Variant& oBrnApp);

  Object& Application() const { return *application_; }

 private:
  Ref<Object> application_;
};

}  // namespace qd
