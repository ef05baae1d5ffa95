// Runs scripts in-process for the tests: an engine with a fixed clock and an `Out`
// object whose Print collects what the script prints.
#pragma once

#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/automation/ole_date.h"
#include "platform/vbscript/engine.h"
#include "tests/support/sanitizer.h"

namespace qd::vbs::testing {

class Printer : public Object {
 public:
  const ClassInfo* Class() const override {
    static const ClassInfo info = ClassBuilder<Printer>("Printer")
                                      .Method("Print",
                                              [](Printer& p, Args a) {
                                                for (size_t i = 0; i < a.size(); ++i) {
                                                  if (i) p.text += ' ';
                                                  Variant v = a[i].IsObject() ? a[i].ValueOf() : a[i];
                                                  p.text += v.IsNull() ? "Null" : v.ToString();
                                                }
                                                p.text += '\n';
                                              })
                                      .Build();
    return &info;
  }
  std::string text;
};

// 2024-03-07 10:30:00, a Thursday.
inline double fixedNow() { return DateSerial(2024, 3, 7) + TimeSerial(10, 30, 0); }

// Runs `work` on a thread of its own with a stack of `bytes`; what it throws is thrown here.
inline void onThreadWithStack(size_t bytes, const std::function<void()>& work) {
  std::exception_ptr failure;
  std::function<void()> body = [&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto start = [](void* f) -> void* {
    (*static_cast<std::function<void()>*>(f))();
    return nullptr;
  };
  int started = pthread_create(&thread, &attr, start, &body);
  pthread_attr_destroy(&attr);
  if (started != 0) throw std::runtime_error("cannot start a thread for the script");
  pthread_join(thread, nullptr);
  if (failure) std::rethrow_exception(failure);
}

// Runs the code and returns what it printed through Out.Print.
inline std::string run(std::string_view code) {
  std::string text;
  auto script = [&] {
    Engine engine;
    engine.setClock(fixedNow);
    Ref<Printer> out(new Printer);
    engine.addObject("Out", out);
    engine.addCode(code);
    text = out->text;
  };
  // The engine's nesting budget is a share of the thread's stack, and AddressSanitizer's
  // frames are several times larger: there the script gets four times the usual 8 MiB, so
  // that it reaches the same nesting as in a normal build.
  if (qd::testing::kAddressSanitizer) onThreadWithStack(size_t(32) << 20, script);
  else script();
  return text;
}

}  // namespace qd::vbs::testing
