// SQLite files prepared and read with the raw API: a test's own set-up and checks,
// independent of the code under test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qd::testing {

// Runs SQL on a SQLite file (created when missing); fails the test on an error.
void RunSql(const std::filesystem::path& file, const std::string& sql);

// The first column of each row of a query, as text ("NULL" for Null).
std::vector<std::string> QuerySql(const std::filesystem::path& file, const std::string& sql);

}  // namespace qd::testing
