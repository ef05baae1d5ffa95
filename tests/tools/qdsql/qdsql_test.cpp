// The built qdsql, run as a user runs it, on the helpdesk example.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class QdsqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qdsql-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "prefix");
  }
  void TearDown() override { fs::remove_all(root_); }

  Result Qdsql(const std::vector<std::string>& args) {
    std::string command = "QD_PREFIX=" + Quote((root_ / "prefix").string()) + " " + Quote(QDSQL_PROGRAM);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote((root_ / "out").string()) + " 2>" + Quote((root_ / "err").string());
    int raw = std::system(command.c_str());
    Result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadAll(root_ / "out");
    result.err = ReadAll(root_ / "err");
    return result;
  }

  static std::string Project() { return std::string(HELPDESK_BUILD_DIR) + "/helpdesk.json"; }
  static std::string Query(const std::string& name) {
    return std::string(HELPDESK_SOURCE_DIR) + "/queries/" + name + ".json";
  }
  std::string Write(const std::string& name, const std::string& text) {
    fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // The example project with every store of the given provider type and the
  // databases of the build reached by absolute paths.
  std::string ProjectWithProvider(int providerType, const std::string& name = "project.json") {
    nlohmann::json project = nlohmann::json::parse(ReadAll(Project()));
    for (auto& store : project["DataStores"]) {
      store["ProviderType"] = providerType;
      std::string cs = store["ConnectionString"];
      std::string file = cs.substr(cs.find("Data Source=") + 12);
      store["ConnectionString"] = "Provider=SQLite;Data Source=" + std::string(HELPDESK_BUILD_DIR) + "/" + file;
    }
    project["Application"]["MacroFolder"] = (root_ / "macros").string();
    return Write(name, project.dump(2));
  }

  fs::path root_;
};

}  // namespace
}  // namespace qd::testing
