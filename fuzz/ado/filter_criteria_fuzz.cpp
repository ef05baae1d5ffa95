// Recordset filter criteria on any text: the parser gives a tree or std::invalid_argument,
// and criteria that parse filter a recordset of every column type (or raise its error).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/filter_criteria.h"
#include "platform/ado/provider.h"
#include "platform/ado/recordset.h"
#include "platform/automation/error.h"

namespace {

qd::Ref<qd::ado::Recordset> Sample() {
  using namespace qd;
  auto rs = MakeRef<ado::Recordset>();
  rs->AppendField("Name", ado::adVarWChar, 50);
  rs->AppendField("Age", ado::adInteger);
  rs->AppendField("Rate", ado::adDouble);
  rs->AppendField("Hired", ado::adDate);
  rs->AppendField("Active", ado::adBoolean);
  rs->Open(Variant(), Variant());
  const char* names[] = {"Smith", "o'Brien", "", "A*b%c"};
  for (int i = 0; i < 4; ++i) {
    rs->AddNew();
    rs->SetValue(0, i == 2 ? Variant::Null() : Variant(std::string(names[i])));
    rs->SetValue(1, Variant(int32_t(20 + i * 10)));
    rs->SetValue(2, Variant(i * 0.5 - 1));
    rs->SetValue(4, Variant(i % 2 == 0));
    rs->Update();
  }
  return rs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ado::parseFilterCriteria(text);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  Ref<ado::Recordset> rs = Sample();
  try {
    rs->SetFilter(Variant(text));
    for (; !rs->Eof(); rs->MoveNext()) rs->Value(0);
  } catch (const AutomationError&) {
  }
  // The LIKE matcher on the two halves of the input.
  size_t half = text.size() / 2;
  ado::matchesLikePattern(text.substr(0, half), text.substr(half));
  return 0;
}
