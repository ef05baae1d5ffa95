// qd_reader_peak KIND FILE: reads FILE with one reader of outside files and prints its
// size, the time taken and the peak resident memory the read added, so that the bound of
// each reader can be checked on files of any size (bench/readers/run).
//   KIND: registry | ini | answers | recordset
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "platform/ado/recordset.h"
#include "platform/os/profile.h"
#include "platform/os/registry.h"
#include "platform/ui/answers_file.h"

namespace {

long ResidentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

void Read(const std::string& kind, const std::string& file) {
  if (kind == "registry") {
    auto registry = qd::os::Registry::Open(file);
    registry->Reload();
    std::printf("diagnostics=%zu ", registry->Diagnostics().size());
  } else if (kind == "ini") {
    for (int i = 0; i < 36; ++i) qd::os::GetPrivateProfileString("Setup", "BuildNumber", "", file);
  } else if (kind == "answers") {
    qd::ui::AnswersFile::Load(file);
  } else if (kind == "recordset") {
    auto rs = qd::MakeRef<qd::ado::Recordset>();
    rs->OpenFile(file);
  } else {
    throw std::runtime_error("unknown kind " + kind);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qd_reader_peak registry|ini|answers|recordset FILE\n");
    return 2;
  }
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const long start = ResidentKb("VmRSS:");
  struct stat st {};
  ::stat(argv[2], &st);
  const auto began = std::chrono::steady_clock::now();
  std::string outcome = "read";
  try {
    Read(argv[1], argv[2]);
  } catch (const std::exception& e) {
    outcome = std::string("refused: ") + e.what();
  } catch (...) {
    outcome = "refused";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const long peak = ResidentKb("VmHWM:");
  std::printf("%s bytes=%lld seconds=%.2f peak_growth_kb=%ld %s\n", argv[1], static_cast<long long>(st.st_size),
              seconds, peak - start, outcome.substr(0, 160).c_str());
  return 0;
}
