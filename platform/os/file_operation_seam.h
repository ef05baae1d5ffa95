#pragma once
// A test seam for crash-consistency tests, off unless a test turns it on: with
// QD_TEST_STOP_AFTER_FILE_OPS=k in the environment (read once, at the first file
// operation), the process kills itself with SIGKILL right after its k-th file operation:
// a rename, a completed copy, a delete, a folder created, a journal or ini write. Without
// the variable (or with a value that is not a positive number) it only returns.

namespace qd::os {

// Called after each file operation that changes the disk.
void FileOperationDone();

}  // namespace qd::os
