#pragma once
// CQdProject: a project opened from one JSON file (format in host/README.md):
// its data stores, its field definitions and the store that runs queries.

#include <cstdint>
#include <string>

#include "host/data_store.h"
#include "host/field.h"
#include "platform/automation/object.h"

namespace qd {

class CQdProject : public Object {
 public:
  const ClassInfo* Class() const override;

  // Opens a project file (host or Windows path). A file that cannot be read or
  // does not follow the format raises error 5 (53 when the file is missing)
  // whose description names the file, the entry and what is wrong. Only a regular
  // file of at most kMaxProjectFileBytes is read.
  static Ref<CQdProject> Load(const std::string& strProjectFile);
  static constexpr std::uintmax_t kMaxProjectFileBytes = 16u << 20;
  // The same from JSON text; relative paths are taken against strFolder.
  static Ref<CQdProject> LoadFromText(const std::string& strJson, const std::string& strFolder,
                                      const std::string& strFileNameForMessages);

  const std::string& ProjectName() const noexcept { return name_; }
  int32_t ProjectID() const noexcept { return id_; }
  int32_t ExecuterDSType() const noexcept { return executer_; }
  const Ref<CQdDataStoreCollection>& DataStores() const noexcept { return dataStores_; }
  const Ref<CQdFieldCollection>& Fields() const noexcept { return fields_; }
  // The data store of type Executer; raises when the project has none.
  Ref<CQdDataStore> Executer() const { return dataStores_->Item(executer_); }
  // The "Application" member as JSON text ("" when absent), for the host
  // application object built on top of the project.
  const std::string& ApplicationJson() const noexcept { return application_; }
  // The folder of the project file (host path).
  const std::string& Folder() const noexcept { return folder_; }

 private:
  std::string name_;
  int32_t id_ = 0;
  int32_t executer_ = 0;
  Ref<CQdDataStoreCollection> dataStores_ = MakeRef<CQdDataStoreCollection>();
  Ref<CQdFieldCollection> fields_ = MakeRef<CQdFieldCollection>();
  std::string application_;
  std::string folder_;
};

}  // namespace qd
