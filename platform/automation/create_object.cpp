/*
 * Keeps the process's table of object factories, keyed by program identifier, and creates objects
 * from it; lookups ignore ASCII letter case. CreateObject copies the factory out under the table's
 * mutex and calls it after the lock is released. When no factory matches, it falls back to the
 * registry-based component loader, and it raises an error when neither gives an object. The
 * two-argument form accepts only names of this machine, then does the same.
 */
#include "platform/automation/create_object.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include "base/text_compare.h"
#include "platform/automation/component_loader.h"
#include "platform/automation/error.h"

namespace qd {
namespace {

// Compares byte by byte after folding only A–Z to lower case. When one string is a prefix of the
// other, the shorter sorts first, so "ab" < "ABC". is_transparent lets find take a string_view
// without building a std::string.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
      if (ca >= 'A' && ca <= 'Z') ca += 32;
      if (cb >= 'A' && cb <= 'Z') cb += 32;
      if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
  }
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, ObjectFactory, NoCaseLess> factories;
};

// Constructed on first use so that registration from other static initialisers works.
Registry& GetRegistry() {
  // The table is never deleted, so it stays usable while other statics are being destroyed.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterClass(std::string_view progId, ObjectFactory factory) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  // Because keys compare without case, registering "scripting.dictionary" after
  // "Scripting.Dictionary" replaces the factory but keeps the first spelling as the key.
  auto it = r.factories.find(progId);
  if (it != r.factories.end()) it->second = std::move(factory);
  else r.factories.emplace(std::string(progId), std::move(factory));
}

bool UnregisterClass(std::string_view progId) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.factories.find(progId);
  if (it == r.factories.end()) return false;
  r.factories.erase(it);
  return true;
}

bool IsClassRegistered(std::string_view progId) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  return r.factories.find(progId) != r.factories.end();
}

std::vector<std::string> RegisteredClasses() {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> ids;
  // Identifiers come out in the map's case-insensitive order.
  for (const auto& [id, factory] : r.factories) ids.push_back(id);
  return ids;
}

Ref<Object> CreateObject(std::string_view progId) {
  ObjectFactory factory;
  {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(progId);
    // The factory is copied rather than referenced, so a concurrent RegisterClass or
    // UnregisterClass cannot change it while it runs.
    if (it != r.factories.end()) factory = it->second;
  }
  // The factory runs unlocked: constructors may create other objects.
  // A class the program does not link comes from a component library named by the registry.
  Ref<Object> object = factory ? factory() : CreateRegisteredObject(progId);
  // A factory that returns null raises the same error as an unknown identifier.
  if (!object) RaiseError(err::CannotCreateObject);
  return object;
}

bool IsThisMachine(std::string_view serverName) {
  std::string name(serverName);
  // A leading "\\" is dropped, as in a UNC name. A name of exactly "\\" is kept and then compared
  // as a host name.
  if (name.size() > 2 && name[0] == '\\' && name[1] == '\\') name.erase(0, 2);
  if (name.empty() || name == "." || name == "127.0.0.1" || name == "::1" || EqualsAsciiNoCase(name, "localhost"))
    return true;
  char host[256] = {0};
  // The buffer is zeroed and one byte longer than the size passed, so the name stays terminated.
  // If the host name cannot be read, the name is treated as another machine.
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  const std::string full(host);
  // The name also matches the part before the first dot, so "host.lan" and "host" both count as
  // this machine.
  const std::string shortName = full.substr(0, full.find('.'));
  return EqualsAsciiNoCase(name, full) || EqualsAsciiNoCase(name, shortName);
}

Ref<Object> CreateObject(std::string_view progId, std::string_view serverName) {
  constexpr int32_t kRemoteServerUnavailable = 462;  // its standard text says why
  if (!IsThisMachine(serverName)) RaiseError(kRemoteServerUnavailable);
  return CreateObject(progId);
}

}  // namespace qd
