#pragma once
// basCommonRes: localized texts by identifier, in the culture named by the
// global settings, from the thread's resource provider (resource_table.h).

#include <functional>
#include <memory>
#include <string>

#include "common/resource_table.h"

namespace qd::basCommonRes {

// [Localization] Culture of pxglobal.ini; "en-US" when it is empty or missing
// or when reading it fails (logged as ".GetCulture, App.Path:" + folder).
std::string GetCulture();

// The provider's text for the identifier. The thread's provider is created and
// initialised with GetCulture() on first use. Any failure is logged
// (".LoadCommonResString, strIdentifier=..., m_strCulture=...  @Line#" + step)
// and gives the identifier itself; a provider that could not be created is
// tried again on the next call. A lookup made while reporting a failed lookup
// on the same thread gives the identifier without a report.
std::string LoadCommonResString(const std::string& strIdentifier);

// Replaces how providers are made (tests; an empty function restores the
// built-in table) and drops the calling thread's provider.
using ResourceProviderFactory = std::function<std::unique_ptr<IQdResources>()>;
void SetResourceProviderFactory(ResourceProviderFactory factory);
// Drops the calling thread's provider; the next lookup makes a new one.
void ResetResourceProvider() noexcept;

}  // namespace qd::basCommonRes
