#pragma once
// Helpers of the fuzz targets: a private temporary folder (also the machine prefix, so
// nothing a reader logs or creates lands outside it) and the input written as a file for
// readers that take a path.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/application_log.h"

namespace qd::fuzz {

// Created on first use; the machine prefix points at it and the application log is
// kept in memory (cleared by WriteInput, so it never grows across inputs).
inline const std::filesystem::path& Folder() {
  // Never destroyed: the exit handler below still needs it.
  static const std::filesystem::path* folder = [] {
    // Memory-backed where there is one: readers that write sync their files, which on a
    // disk would make each input take milliseconds.
    std::error_code ec;
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "qd-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    ::setenv("QD_PREFIX", pattern.c_str(), 1);
    os::CaptureApplicationLog(true);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return new std::filesystem::path(pattern);
  }();
  return *folder;
}

// Writes the bytes to `name` in the folder and returns the file's path.
inline std::string WriteInput(const std::string& name, std::string_view bytes) {
  os::ClearCapturedApplicationEvents();
  std::string path = (Folder() / name).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
  return path;
}

// A failed property of a reader: reported as a crash, so libFuzzer keeps the input.
inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

}  // namespace qd::fuzz
