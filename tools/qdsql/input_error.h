#pragma once
// Failures of qdsql and the exit status each one ends the program with.

#include <stdexcept>
#include <string>

namespace qd::qdsql {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitDatabaseError = 2;

// Bad input: a missing or malformed file, an unknown field ID, a wrong argument.
// The message names the file and the entry at fault.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A database that cannot be opened or a statement the database refuses.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qd::qdsql
