/*
 * Checks a host file, and every folder above it, for an owner that is root or the running user and
 * for no group or world write permission. Links are resolved with realpath first, so the checks
 * apply to the real location. The file is checked with allowSticky false and each folder with it
 * true, so a world-writable sticky folder such as /tmp passes. The first problem found becomes the
 * reason.
 */
#include "platform/os/trusted_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qd::os {

// An empty string means the path passed; a stat failure gives the path with the strerror text.
std::string OwnershipProblem(const std::string& path, bool allowSticky, bool groupMayWrite) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return path + " is owned by user " + std::to_string(st.st_uid) + ", neither root nor the user running";
  const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  // With groupMayWrite, only world write permission counts.
  const mode_t writers = groupMayWrite ? S_IWOTH : (S_IWGRP | S_IWOTH);
  if ((st.st_mode & writers) != 0 && !(allowSticky && sticky))
    return path + " is writable by " + ((st.st_mode & S_IWOTH) != 0 ? "others" : "its group");
  return {};
}

TrustedFile CheckTrustedFile(const std::string& hostPath) {
  TrustedFile result;
  if (hostPath.empty() || hostPath.front() != '/') {
    result.verdict = TrustedFile::Verdict::Untrusted;
    result.reason = "\"" + hostPath + "\" is not an absolute path";
    return result;
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(hostPath.c_str(), nullptr), &std::free);
  // A realpath failure, and below it a non-regular file, fill only reason and return without
  // setting verdict here.
  if (!resolved) {
    result.reason = hostPath + ": " + std::strerror(errno);
    return result;
  }
  result.path = resolved.get();
  struct stat st {};
  if (::stat(result.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.reason = hostPath + ": not a regular file";
    return result;
  }
  // The file itself, then each folder up to the root.
  std::string at = result.path;
  for (bool file = true;; file = false) {
    std::string problem = OwnershipProblem(at, !file);
    if (!problem.empty()) {
      result.verdict = TrustedFile::Verdict::Untrusted;
      result.reason = problem;
      return result;
    }
    if (at == "/") break;
    const size_t slash = at.find_last_of('/');
    // Drops the last component, so "/usr/lib/x" goes to "/usr/lib", then "/usr", then "/", where
    // the loop stops after checking the root.
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
  result.verdict = TrustedFile::Verdict::Trusted;
  return result;
}

}  // namespace qd::os
