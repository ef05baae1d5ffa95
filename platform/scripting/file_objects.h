// File, Folder and their collections, as the FileSystemObject hands them out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/scripting/text_stream.h"

namespace qd::scripting {

class Folder;

class File : public Object {
 public:
  // path: the Windows (or host) path the caller named; the file must exist (else 53).
  explicit File(std::string path);
  const ClassInfo* Class() const override;

  const std::string& Path() const { return path_; }
  std::string Name() const;
  double Size() const;
  double DateLastModified() const;
  int32_t Attributes() const;
  void SetAttributes(int32_t attributes);
  Ref<Folder> ParentFolder() const;
  void Copy(const std::string& destination, bool overwrite = true);
  void Move(const std::string& destination);
  void Delete(bool force = false);
  Ref<TextStream> OpenAsTextStream(int ioMode = ForReading, int format = TristateFalse);

 private:
  std::filesystem::path Host() const;
  std::string path_;
};

class Files : public Object {
 public:
  Files(std::string folderPath, std::vector<std::string> names)
      : folder_(std::move(folderPath)), names_(std::move(names)) {}
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;
  long Count() const { return static_cast<long>(names_.size()); }
  Ref<File> Item(const std::string& name) const;

 private:
  std::string folder_;
  std::vector<std::string> names_;
};

class Folders : public Object {
 public:
  Folders(std::string folderPath, std::vector<std::string> names)
      : folder_(std::move(folderPath)), names_(std::move(names)) {}
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;
  long Count() const { return static_cast<long>(names_.size()); }
  Ref<Folder> Item(const std::string& name) const;
  Ref<Folder> Add(const std::string& name);

 private:
  std::string folder_;
  std::vector<std::string> names_;
};

class Folder : public Object {
 public:
  // The folder must exist (else 76) unless mustExist is false (special folders).
  explicit Folder(std::string path, bool mustExist = true);
  const ClassInfo* Class() const override;

  const std::string& Path() const { return path_; }
  std::string Name() const;
  double Size() const;
  double DateLastModified() const;
  int32_t Attributes() const;
  void SetAttributes(int32_t attributes);
  bool IsRootFolder() const;
  Ref<Folder> ParentFolder() const;
  // Listed now, in the order the file system lists them (names without regard to case).
  Ref<Files> GetFiles() const;
  Ref<Folders> SubFolders() const;
  void Copy(const std::string& destination, bool overwrite = true);
  void Move(const std::string& destination);
  void Delete(bool force = false);
  Ref<TextStream> CreateTextFile(const std::string& name, bool overwrite = true, bool unicode = false);

 private:
  std::filesystem::path Host() const;
  std::string path_;
};

}  // namespace qd::scripting
