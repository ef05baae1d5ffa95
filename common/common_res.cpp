/*
 * Looks up localized texts through one resource provider per thread. The provider is made on first
 * use from a process-wide factory, or is the built-in CQdResourceTable when no factory is set, and
 * is initialised with the culture from the global settings. Each lookup runs inside a report guard
 * whose fallback is the identifier itself. A thread-local flag makes a lookup started while
 * reporting a failed one return at once. Changing the factory takes the mutex and drops only the
 * calling thread's provider; other threads keep theirs.
 */
#include "common/common_res.h"

#include <mutex>

#include "common/global_settings.h"
#include "common/new_logger_target.h"
#include "common/report.h"
#include "common/this_program.h"

namespace qd::basCommonRes {
namespace {

std::mutex g_factoryMutex;
ResourceProviderFactory g_factory;

thread_local std::unique_ptr<IQdResources> t_provider;
thread_local bool t_inLookup = false;

std::unique_ptr<IQdResources> MakeProvider() {
  // The factory is copied under the lock so that it is called without holding the mutex.
  ResourceProviderFactory factory;
  {
    std::lock_guard lock(g_factoryMutex);
    factory = g_factory;
  }
  if (!factory) return std::make_unique<CQdResourceTable>();
  std::unique_ptr<IQdResources> provider = factory();
  // A null provider raises 429 before t_provider is assigned, so t_provider stays empty and the
  // next lookup tries to create one again.
  if (!provider) RaiseError(429, "basCommonRes", "ActiveX component can't create object");
  return provider;
}

}  // namespace

std::string GetCulture() {
  NewLoggerTarget target;
  Report report("", "GetCulture", &target);
  return GuardOr(report, std::string("en-US"), [&] {
    report.Details("App.Path:" + ThisProgram().folder);
    std::string culture = CQdGlobalSettings().GetGlobalSetting("Localization", "Culture");
    return culture.empty() ? std::string("en-US") : culture;
  });
}

std::string LoadCommonResString(const std::string& strIdentifier) {
  if (t_inLookup) return strIdentifier;  // reporting a failed lookup looks words up again
  struct LookupScope {
    LookupScope() { t_inLookup = true; }
    ~LookupScope() { t_inLookup = false; }
  } scope;
  std::string culture;
  NewLoggerTarget target;
  Report report("", "LoadCommonResString", &target);
  report.LineLabel("  @Line#");
  report.Details("strIdentifier=" + strIdentifier + ", m_strCulture=");
  std::string text = GuardOr(report, strIdentifier, [&] {
    report.At(10);
    if (!t_provider) {
      report.At(20);
      t_provider = MakeProvider();
      report.At(30);
      culture = GetCulture();
      report.Details("strIdentifier=" + strIdentifier + ", m_strCulture=" + culture);
      report.At(40);
      t_provider->Initialize(culture);
    }
    report.At(50);
    return t_provider->GetString(strIdentifier);
  });
  return text;
}

void SetResourceProviderFactory(ResourceProviderFactory factory) {
  {
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
  }
  ResetResourceProvider();
}

void ResetResourceProvider() noexcept { t_provider.reset(); }

}  // namespace qd::basCommonRes
