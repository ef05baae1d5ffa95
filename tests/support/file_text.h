// Whole files as text, for tests that prepare inputs and read what the code wrote.
#pragma once

#include <filesystem>
#include <string>

namespace qd::testing {

// The bytes of a file; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& file);

// Writes the bytes to a file, creating its folders.
void WriteFileText(const std::filesystem::path& file, const std::string& bytes);

}  // namespace qd::testing
