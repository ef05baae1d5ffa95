// The undo-journal reader and the rollback on any text. "$P" in the input stands for the
// fuzz folder (the machine prefix), so lines can name the small installation made there
// for each input: rollback may act only inside the folders the journal records within the
// prefix. Whatever the text, the rollback ends with a status and changes nothing outside
// the folder (a file beside it is checked).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "setup/core/deploy_journal.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file outside the prefix that no rollback may touch.
const fs::path& Outside() {
  static const fs::path file = [] {
    fs::path f = qd::fuzz::Folder().string() + "-outside.txt";
    WriteText(f, "outside");
    std::atexit([] {
      std::error_code ignored;
      fs::remove(qd::fuzz::Folder().string() + "-outside.txt", ignored);
    });
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& folder = qd::fuzz::Folder();
  const fs::path& outside = Outside();
  std::error_code ec;
  fs::remove_all(folder / "drive_c", ec);
  WriteText(folder / "drive_c/Server/a.txt", "new a");
  WriteText(folder / "drive_c/Server/a.txt_2026-01-01_10.00.00.bak", "old a");
  WriteText(folder / "drive_c/Server/brinmor.ini", "[Brinmor]\r\nBuildNumber=500\r\n");
  WriteText(folder / "drive_c/Server/New/b.txt", "b");

  std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = text.find("$P"); at != std::string::npos; at = text.find("$P", at + folder.string().size()))
    text.replace(at, 2, folder.string());
  const std::string journal = qd::fuzz::WriteInput("setup-2026-01-01_10.00.00.journal", text);
  std::ostringstream out;
  const int status = qd::setup::RollBack(journal, out);
  qd::fuzz::Check(status == qd::setup::kRollbackComplete || status == qd::setup::kRollbackIncomplete ||
                      status == qd::setup::kRollbackBadJournal,
                  "rollback ends with one of its statuses");
  qd::fuzz::Check(ReadText(outside) == "outside", "nothing outside the prefix changes");
  return 0;
}
