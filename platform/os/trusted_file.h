#pragma once
// Whether a file may be trusted to hold code or the machine's settings: the rule OpenSSH
// applies to its key files. The file and every folder above it must be owned by root or by
// the user running the program, and none may be writable by group or others; a folder with
// the sticky bit (like /tmp) is the exception, since there only an entry's owner can rename
// or remove it.

#include <string>

namespace qd::os {

struct TrustedFile {
  enum class Verdict { Trusted, Missing, Untrusted };
  Verdict verdict = Verdict::Missing;
  std::string path;    // the file with every link resolved: the one to open when trusted
  std::string reason;  // why not, naming the path at fault
};

// Checks an absolute host path; a relative one is Untrusted (it would follow the current
// folder). Links are resolved first and the resolved path is checked.
TrustedFile CheckTrustedFile(const std::string& hostPath);

// The same rule for one existing file or folder (links followed), without its parents:
// empty when it holds, else the reason. `allowSticky` lets a sticky folder be writable by
// others; `groupMayWrite` accepts a folder its group may write (a user's own group).
std::string OwnershipProblem(const std::string& path, bool allowSticky, bool groupMayWrite = false);

}  // namespace qd::os
