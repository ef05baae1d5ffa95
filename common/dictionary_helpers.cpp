/*
 * Copies and serializes dictionaries that are reached only through late-bound calls: Keys gives
 * the key array, Item reads, and Exists and Add write. Both functions run inside a report guard.
 * Dictionary_Add records steps 10 to 50 so that a failure names its stage, and Dictionary_ToString
 * gives "" on failure.
 */
#include "common/dictionary_helpers.h"

#include "common/report.h"
#include "common/serializable.h"
#include "platform/automation/safe_array.h"

namespace qd {
namespace {

// Present means an object reference other than Nothing; Empty, Null and plain values count as
// missing.
bool IsPresent(const Variant& dictionary) { return dictionary.IsObject() && !dictionary.IsNothing(); }

Variant ConvertKey(const Variant& key, int32_t keyType) {
  // The cases follow the automation type codes 3 (32-bit integer) and 8 (string).
  switch (keyType) {
    case 3: return Variant(key.IsNull() || key.IsEmpty() ? 0 : key.ToLong());
    case 8: return Variant(key.IsNull() ? std::string() : key.ToString());
    default: return key;
  }
}

}  // namespace

void Dictionary_Add(const Variant& dictSource, const Variant& dictTarget, int32_t lngKeyType) {
  Report report("", "Dictionary_Add");
  report.Form(Report::LineForm::Comma);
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
      // Existence is tested with the converted key, but the item is read from the source with the
      // original key.
      if (target.Call("Exists", {converted}).IsTrue()) continue;
      report.At(50);
      target.Call("Add", {converted, source.Get("Item", {key})});
    }
  });
}

std::string Dictionary_ToString(const Variant& dictItems, const std::string& strDelimiter,
                                const std::string& strItemDelimiter, bool fEncode, const std::string& strFormatMask) {
  Report report("", "Dictionary_ToString");
  return GuardOr(report, std::string(), [&] {
    if (!IsPresent(dictItems)) return std::string();
    Object& dictionary = *dictItems.AsObject();
    Variant keys = dictionary.Call("Keys");
    if (!keys.IsArray()) return std::string();
    std::string text;
    bool first = true;
    for (const Variant& key : keys.AsArray()->Elements()) {
      Variant item = dictionary.Get("Item", {key});
      auto* serializable = dynamic_cast<IQdSerializable*>(item.IsObject() ? item.AsObject() : nullptr);
      // Any item that is not an IQdSerializable object raises a type mismatch, which the guard
      // turns into an empty result.
      if (!serializable) RaiseError(err::TypeMismatch);
      serializable->put_EncodeFields(fEncode);
      serializable->put_FieldDelimiter(strItemDelimiter);
      if (!strFormatMask.empty()) serializable->put_FormatMask(strFormatMask);
      // The delimiter goes only between items: three items joined with ";" give "a;b;c".
      if (!first) text += strDelimiter;
      text += serializable->ToString();
      first = false;
    }
    return text;
  });
}

}  // namespace qd
