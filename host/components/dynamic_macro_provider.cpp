/*
 * Forwards macro questions to a source object that the host supplies through a per-thread factory.
 * Initialize asks the factory for a source and clears any selection. Exists and SelectMacro then
 * query the source, and the descriptive getters and Expand read the selected item by member name.
 * Without a source or a selection, Exists and SelectMacro answer false and Expand returns an empty
 * Variant.
 */
#include "host/components/dynamic_macro_provider.h"

#include "host/utilities.h"

namespace qd {

namespace {
// Because the factory is thread_local, one plugged in on one thread is invisible to providers
// initialized on another.
thread_local CQdDynamicMacroProvider::SourceFactory t_factory;
}

void CQdDynamicMacroProvider::PlugInSource(SourceFactory factory) { t_factory = std::move(factory); }

void CQdDynamicMacroProvider::Initialize(const Variant& oBrnApp) {
  selected_ = nullptr;
  // The selection is cleared first, so a re-initialized provider never describes an item from its
  // previous source.
  source_ = t_factory ? t_factory(oBrnApp) : nullptr;
}

bool CQdDynamicMacroProvider::Exists(const std::string& strMacroName) const {
  return source_ && source_->Call("Exists", {Variant(strMacroName)}).IsTrue();
}

bool CQdDynamicMacroProvider::SelectMacro(const std::string& strMacroName) {
  if (!Exists(strMacroName)) return false;
  // The item is read only after Exists confirms it; an item that is not an object leaves selected_
  // null and returns false.
  selected_ = source_->Get("Item", {Variant(strMacroName)}).ToObject();
  return selected_ != nullptr;
}

Variant CQdDynamicMacroProvider::Selected(const char* member) const {
  return selected_ ? selected_->Get(member) : Variant();
}

std::string CQdDynamicMacroProvider::FunctionName() const { return ToText(Selected("FunctionName")); }
std::string CQdDynamicMacroProvider::Name() const { return ToText(Selected("Name")); }
int32_t CQdDynamicMacroProvider::MacroType() const { return ToLong(Selected("MacroType")); }
int32_t CQdDynamicMacroProvider::UsageType() const { return ToLong(Selected("UsageType")); }
std::string CQdDynamicMacroProvider::ValuesSource() const { return ToText(Selected("ValuesSource")); }

Variant CQdDynamicMacroProvider::Expand(const Variant& lngDtsRecordID, const Variant& oExpression,
                                        const Variant& recRevisionHistory) {
  if (!selected_) return Variant();
  return selected_->Call("Expand", {lngDtsRecordID, oExpression, recRevisionHistory});
}

const ClassInfo* CQdDynamicMacroProvider::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdDynamicMacroProvider, HostConversions>("CQdDynamicMacroProvider")
          .Method("Initialize", [](CQdDynamicMacroProvider& p, Args a) { p.Initialize(a.Opt(0, Variant::Nothing())); },
                  {0, 1})
          .Method("Exists", &CQdDynamicMacroProvider::Exists)
          .Method("SelectMacro", &CQdDynamicMacroProvider::SelectMacro)
          .Get("FunctionName", &CQdDynamicMacroProvider::FunctionName)
          .Get("Name", &CQdDynamicMacroProvider::Name)
          .Method("Expand",
                  [](CQdDynamicMacroProvider& p, Args a) {
                    // Omitted arguments default to record ID 0 and Nothing.
                    return p.Expand(a.Opt(0, Variant(0)), a.Opt(1, Variant::Nothing()), a.Opt(2, Variant::Nothing()));
                  },
                  {0, 3})
          .Get("MacroType", &CQdDynamicMacroProvider::MacroType)
          .Get("UsageType", &CQdDynamicMacroProvider::UsageType)
          .Get("ValuesSource", &CQdDynamicMacroProvider::ValuesSource)
          .Build();
  return &info;
}

}  // namespace qd
