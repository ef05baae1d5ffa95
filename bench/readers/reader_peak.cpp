// qd_reader_peak KIND FILE: reads FILE with one reader of outside files and prints its
// size, the time taken and the peak resident memory the read added, so that the bound of
// each reader can be checked on files of any size (bench/readers/run).
//   KIND: registry | ini | answers | recordset | project | script | text
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "base/bounded_file.h"
#include "host/project.h"
#include "platform/ado/recordset.h"
#include "platform/os/file_io.h"
#include "platform/os/profile.h"
#include "platform/os/registry.h"
#include "platform/ui/answers_file.h"
#include "platform/vbscript/engine.h"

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
  } else if (kind == "project") {
    qd::CQdProject::Load(file);
  } else if (kind == "script") {  // as qdvbs reads a script (its 4 MiB limit): bounded, then parsed and run
    std::string source;
    const qd::FileReadResult read = qd::ReadBoundedFile(file, 4u << 20, source);
    if (!read.ok()) throw std::runtime_error(qd::DescribeFileRead(read, "the script file", file, 4u << 20));
    qd::vbs::Engine engine;
    engine.addCode(source);
  } else if (kind == "text") {  // a text file a script opens
    std::string bytes;
    if (std::uint32_t rc = qd::os::ReadWholeFile(file, bytes)) throw std::runtime_error("error " + std::to_string(rc));
  } else {
    throw std::runtime_error("unknown kind " + kind);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qd_reader_peak registry|ini|answers|recordset|project|script|text FILE\n");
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
