#pragma once
// Interim whole-file text reading and writing for the logger's text-file mode.

#include <string>

namespace qd {

// The text of a file (Windows or host path) decoded to UTF-8; false on failure.
bool ReadTextFileBody(const std::string& file, std::string& body);
// Writes the text in ANSI, or UTF-8 when it does not fit ANSI; raises on failure.
void WriteTextFileBody(const std::string& file, const std::string& body, int selector);

}  // namespace qd
