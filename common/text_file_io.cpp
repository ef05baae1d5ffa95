/*
 * Reads and writes whole text files at the host path of a Windows or host path: reading decodes
 * the bytes to UTF-8, writing stores ANSI when the text fits it, else UTF-8, and raises any
 * nonzero write code.
 */
#include "common/text_file_io.h"

#include "platform/automation/error.h"
#include "platform/os/encoding.h"
#include "platform/os/file_io.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"

namespace qd {

bool ReadTextFileBody(const std::string& file, std::string& body) {
  std::string bytes;
  if (os::readWholeFile(os::toHostPath(file), bytes) != 0) return false;
  body = os::decodeTextFile(bytes);
  return true;
}

void WriteTextFileBody(const std::string& file, const std::string& body, int) {
  std::string bytes = os::isAnsiRepresentable(body) ? os::utf8ToAnsi(body) : body;
  if (uint32_t rc = os::writeFileAtomically(os::toHostPath(file), bytes); rc != 0)
    RaiseError(static_cast<int32_t>(rc), "WriteBodyToTextFile", os::systemMessageText(rc));
}

}  // namespace qd
