#include "platform/os/file_operation_seam.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace qd::os {

namespace {

long StopAfter() {
  const char* text = std::getenv("QD_TEST_STOP_AFTER_FILE_OPS");
  if (!text || !*text) return 0;
  char* end = nullptr;
  long k = std::strtol(text, &end, 10);
  return *end == '\0' && k > 0 ? k : 0;
}

}  // namespace

void FileOperationDone() {
  static const long stopAfter = StopAfter();
  static std::atomic<long> done{0};
  if (stopAfter == 0) return;
  if (++done < stopAfter) return;
  // As a kill from outside would: no destructor, no buffer flushed, no handler run.
  ::raise(SIGKILL);
  ::_exit(137);
}

}  // namespace qd::os
