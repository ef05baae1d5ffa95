#include "common/dictionary_helpers.h"

#include "common/report.h"
#include "platform/automation/safe_array.h"

namespace qd {
namespace {

bool IsPresent(const Variant& dictionary) { return dictionary.IsObject() && !dictionary.IsNothing(); }

Variant ConvertKey(const Variant& key, int32_t keyType) {
  switch (keyType) {
    case 3: return Variant(key.IsNull() || key.IsEmpty() ? 0 : key.ToLong());
    case 8: return Variant(key.IsNull() ? std::string() : key.ToString());
    default: return key;
  }
}

}  // namespace

void Dictionary_Add(const Variant& dictSource, const Variant& dictTarget, int32_t lngKeyType) {
  Report report("", "Dictionary_Add");
  Guard(report, [&] {
    report.At(10);
    if (!IsPresent(dictSource) || !IsPresent(dictTarget)) return;
    Object& source = *dictSource.AsObject();
    Object& target = *dictTarget.AsObject();
    report.At(20);
    Variant keys = source.Call("Keys");
    if (!keys.IsArray()) return;
    for (const Variant& key : keys.AsArray()->Elements()) {
      report.At(30);
      Variant converted = ConvertKey(key, lngKeyType);
      report.At(40);
      if (target.Call("Exists", {converted}).IsTrue()) continue;
      report.At(50);
      target.Call("Add", {converted, source.Get("Item", {key})});
    }
  });
}

}  // namespace qd
