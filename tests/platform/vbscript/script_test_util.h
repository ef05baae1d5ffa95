// Runs scripts in-process for the tests: an engine with a fixed clock and an `Out`
// object whose Print collects what the script prints.
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/automation/ole_date.h"
#include "platform/vbscript/engine.h"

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

// Runs the code and returns what it printed through Out.Print.
inline std::string run(std::string_view code) {
  Engine engine;
  engine.setClock(fixedNow);
  Ref<Printer> out(new Printer);
  engine.addObject("Out", out);
  engine.addCode(code);
  return out->text;
}

}  // namespace qd::vbs::testing
