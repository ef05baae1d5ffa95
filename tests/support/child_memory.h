#pragma once
// A bound on the memory of a program a test runs as a child process, so that a runaway
// allocation ends the child instead of the machine.
//
// Normally the bound caps the child's address space (RLIMIT_AS, as `ulimit -v` does): an
// allocation past it fails inside the child, which reports it as a program would.
// AddressSanitizer reserves terabytes of address space for its shadow memory when a
// program starts, so under it an address-space cap stops every child at once. There
// the child runs without the cap and the sanitizer bounds it instead: hard_rss_limit_mb
// ends the child with a report once its resident memory passes the bound (checked every
// 100 ms), and the quarantine of freed blocks is kept to a quarter of the bound so that
// memory a program has freed does not count against it. A test may also compare the
// child's peak resident memory (wait4's ru_maxrss) with the bound.
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/sanitizer.h"

namespace qd::testing {

// The ASAN_OPTIONS entries that bound a sanitized child to `mib` MiB of resident memory.
inline std::string SanitizerMemoryOptions(long mib) {
  return "hard_rss_limit_mb=" + std::to_string(mib) +
         ":quarantine_size_mb=" + std::to_string(std::clamp(mib / 4, 1L, 256L));
}

// Called in a forked child before exec: bounds the program it becomes to `mib` MiB.
inline void BoundChildMemory(long mib) {
  if (kAddressSanitizer) {
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string options = given && *given ? std::string(given) + ":" : std::string();
    setenv("ASAN_OPTIONS", (options + SanitizerMemoryOptions(mib)).c_str(), 1);
  } else {
    rlimit cap{static_cast<rlim_t>(mib) << 20, static_cast<rlim_t>(mib) << 20};
    setrlimit(RLIMIT_AS, &cap);
  }
}

// The same bound as a shell command that the commands after it obey ("...; program").
// A sanitized program holds some 40 to 70 MiB resident before it does anything (shadow
// memory, the runtime), so a bound close to a normal program's needs gives its own
// resident bound for the sanitized build, `sanitizedMiB` (0: the same as `mib`).
inline std::string ChildMemoryBoundCommand(long mib, long sanitizedMiB = 0) {
  if (kAddressSanitizer)
    return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}" +
           SanitizerMemoryOptions(sanitizedMiB ? sanitizedMiB : mib) + "\"; ";
  return "ulimit -v " + std::to_string(mib * 1024) + "; ";
}

}  // namespace qd::testing
