#include "setup/core/file_list.h"

#include "fs/file_system.h"
#include "platform/scripting/file_objects.h"

namespace qd {

FileList::FileList() : fs_(std::make_unique<CQdFileSystem>()) {}
FileList::~FileList() = default;

// Registration is not built yet: the walk registers nothing.
void FileList::RegUnreg(scripting::Folder&, const std::string&, const std::string&, const std::string&, bool) {}

bool FileList::ShouldRegisterNET(const std::string&) const { return false; }
bool FileList::ShouldRegisterCOM(const std::string&) const { return false; }

}  // namespace qd
