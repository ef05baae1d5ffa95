#pragma once
// A machine prefix in a fresh temporary folder, set for the test and removed after it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/prefix.h"

namespace qd::os::testing {

class TempPrefix {
public:
    TempPrefix() : path_(makeFolder()), scope_(path_) {}
    ~TempPrefix() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }

    // Creates a file (and its folders) below the prefix.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    std::string read(const std::string& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static std::filesystem::path makeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qdprefix-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    std::filesystem::path path_;
    ScopedMachinePrefix scope_;
};

}  // namespace qd::os::testing
