// Runs arbitrary text as a script under a step and time budget. Script errors and the
// budget's stop are expected; a crash or a sanitizer report is a fault.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/automation/error.h"
#include "platform/vbscript/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qd::vbs::Engine engine;
  engine.setClock([] { return 45358.4375; });  // fixed, so that runs repeat
  engine.setStepLimit(5000);
  engine.setTimeLimit(std::chrono::milliseconds(100));
  engine.setMaxDepth(200);
  engine.setMaxStringLength(1 << 20);
  engine.setMaxArrayElements(1 << 16);
  try {
    engine.addCode(text);
  } catch (const qd::AutomationError&) {
  }
  return 0;
}
