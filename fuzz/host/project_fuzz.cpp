// The project-file loader on any text: a project or the loader's error (an automation
// error naming the file and entry), nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "host/project.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd;
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteInput("unused", "");  // the folder and prefix, and an empty log
  try {
    Ref<CQdProject> project = CQdProject::LoadFromText(text, fuzz::Folder().string(), "fuzz.json");
    project->DataStores()->Count();
    project->Fields()->Count();
  } catch (const AutomationError&) {
  }
  return 0;
}
