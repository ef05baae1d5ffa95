#include "qdsql10/macros/macro_collection.h"

#include "common/class_id_generator.h"
#include "common/report.h"
#include "host/utilities.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdMacroCollection";

Variant ArgumentOr(Object* arguments, int32_t key, Variant fallback) {
  if (!arguments) return fallback;
  if (!arguments->Call("Exists", {Variant(key)}).IsTrue()) return fallback;
  return arguments->Get("Item", {Variant(key)});
}
}  // namespace

CQdMacroCollection::CQdMacroCollection()
    : macros_(MakeRef<scripting::Dictionary>()), instance_(basClassIDGenerator::NextInstanceID()) {
  macros_->SetCompareMode(1);
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdMacroCollection::~CQdMacroCollection() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

Ref<CQdMacro> CQdMacroCollection::Item(const std::string& strMacroName) const {
  const Variant* found = macros_->Find(Variant(strMacroName));
  if (!found || !found->IsObject()) return nullptr;
  return Ref<CQdMacro>(dynamic_cast<CQdMacro*>(found->AsObject()));
}

bool CQdMacroCollection::Exists(const std::string& strMacroName) const {
  return macros_->Exists(Variant(strMacroName));
}

void CQdMacroCollection::Remove(const std::string& strMacroName) { macros_->Remove(Variant(strMacroName)); }

bool CQdMacroCollection::Add(const Ref<CQdMacro>& macro) {
  if (!macro || Exists(macro->Name())) return false;
  macros_->Add(Variant(macro->Name()), Variant(macro));
  return true;
}

Variant CQdMacroCollection::Expand(const std::string& strMacroName, const Variant& dictMacroArguments) {
  Report report(kClass, "Expand", &SharedApplicationLogger());
  report.LineLabel(", Line#");
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    Object* arguments = dictMacroArguments.IsObject() ? dictMacroArguments.AsObject() : nullptr;
    Variant recordID = ArgumentOr(arguments, 2, Variant(0));
    Variant history = ArgumentOr(arguments, 4, Variant::Nothing());
    Variant expression = ArgumentOr(arguments, 3, Variant::Nothing());
    report.At(20);
    Ref<CQdMacro> macro = Item(strMacroName);
    if (!macro) return Variant();
    return macro->Expand(recordID, expression, history);
  });
}

Ref<Enumerator> CQdMacroCollection::NewEnum() { return macros_->NewEnum(); }

const ClassInfo* CQdMacroCollection::Class() const {
  static const ClassInfo info = ClassBuilder<CQdMacroCollection>("CQdMacroCollection")
      .Get("Item", [](CQdMacroCollection& c, Args a) { return Variant(c.Item(ToText(a[0]))); }, {1, 1})
      .Default()
      .Get("Count", [](CQdMacroCollection& c) { return c.Count(); })
      .Method("Remove", [](CQdMacroCollection& c, Args a) { c.Remove(ToText(a[0])); }, {1, 1})
      .Method("RemoveAll", [](CQdMacroCollection& c) { c.RemoveAll(); })
      .Method("Exists", [](CQdMacroCollection& c, Args a) { return c.Exists(ToText(a[0])); }, {1, 1})
      .Method("Items", [](CQdMacroCollection& c) { return c.Items(); })
      .Method("Keys", [](CQdMacroCollection& c) { return c.Keys(); })
      .Build();
  return &info;
}

}  // namespace qd
