#pragma once
// The memory a piece of code needs at its peak, measured in a child process: the child
// resets its high-water mark of resident memory (/proc/self/clear_refs), runs the code,
// and reports how far the mark rose above where it started. Only memory the code touches
// counts, whoever allocates it (the C++ heap, malloc in a C library, mappings).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace qd::test {

namespace detail {
// A line "Name:   1234 kB" of /proc/self/status, in bytes.
inline std::int64_t StatusBytes(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return std::stoll(line.substr(std::strlen(name))) * 1024;
  }
  return -1;
}
}  // namespace detail

// The peak growth in bytes of the resident memory while `work` runs; -1 when the child
// could not measure or failed.
inline std::int64_t PeakMemoryGrowth(const std::function<void()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::int64_t growth = -1;
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";
    }
    const std::int64_t start = detail::StatusBytes("VmRSS:");
    try {
      work();
      const std::int64_t peak = detail::StatusBytes("VmHWM:");
      if (start >= 0 && peak >= 0) growth = peak - start;
    } catch (...) {
    }
    [[maybe_unused]] ssize_t written = ::write(fds[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::int64_t growth = -1;
  if (::read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

}  // namespace qd::test
