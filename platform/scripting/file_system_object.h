// Scripting.FileSystemObject over the machine's path mapping.
#pragma once

#include <string>

#include "platform/automation/object.h"
#include "platform/scripting/file_objects.h"
#include "platform/scripting/text_stream.h"

namespace qd::scripting {

class FileSystemObject : public Object {
 public:
  const ClassInfo* Class() const override;

  bool FileExists(const std::string& path) const;
  bool FolderExists(const std::string& path) const;
  Ref<File> GetFile(const std::string& path) const;         // 53 when missing
  Ref<Folder> GetFolder(const std::string& path) const;     // 76 when missing
  Ref<Folder> CreateFolder(const std::string& path) const;  // 58 when it exists, 76 without parent
  // The last component of the source may hold * and ?; no match raises 53 (76 for folders).
  // A destination ending in "\" is a folder to copy into; otherwise it is the new name.
  void CopyFile(const std::string& source, const std::string& destination, bool overwrite = true) const;
  void CopyFolder(const std::string& source, const std::string& destination, bool overwrite = true) const;
  void MoveFile(const std::string& source, const std::string& destination) const;
  void MoveFolder(const std::string& source, const std::string& destination) const;
  void DeleteFile(const std::string& pathPattern, bool force = false) const;
  void DeleteFolder(const std::string& pathPattern, bool force = false) const;
  Ref<TextStream> OpenTextFile(const std::string& path, int ioMode = ForReading, bool create = false,
                               int format = TristateFalse) const;
  Ref<TextStream> CreateTextFile(const std::string& path, bool overwrite = true, bool unicode = false) const;
  // 0 Windows folder, 1 system folder, 2 temporary folder.
  Ref<Folder> GetSpecialFolder(int which) const;

  std::string BuildPath(const std::string& path, const std::string& name) const;
  std::string GetFileName(const std::string& path) const;
  std::string GetBaseName(const std::string& path) const;
  std::string GetExtensionName(const std::string& path) const;
  std::string GetParentFolderName(const std::string& path) const;
  std::string GetTempName() const;
};

// Copies one file (Windows paths); used by File.Copy and the wildcard copy.
void copyOneFile(const std::string& from, const std::string& to, bool overwrite);
// Copies a folder's content into target (created when missing), recursively.
void copyFolderTree(const std::string& from, const std::string& to, bool overwrite);
void moveOne(const std::string& from, const std::string& to, bool isFolder);

}  // namespace qd::scripting
