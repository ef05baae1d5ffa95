// The answers-file parser of unattended runs on any text: an answers file or
// std::runtime_error; prompts then take answers until none is left.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/ui/answers_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd::ui;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  AnswersFile answers;
  try {
    answers = AnswersFile::Parse(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  // Prompts made of the input's own lines, so patterns in it get matched; a pattern is
  // never used up, so stop after a bounded number of prompts.
  std::string_view rest = text;
  for (int i = 0; i < 64 && !rest.empty(); ++i) {
    size_t end = rest.find('\n');
    std::string_view prompt = rest.substr(0, end);
    answers.Next(prompt);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  for (int i = 0; i < 64 && answers.Next("Stop the services?"); ++i) {
  }
  return 0;
}
