#include "platform/os/registry.h"

#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "base/text_compare.h"
#include "platform/os/file_io.h"
#include "platform/os/prefix.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

std::mutex handlerMutex;
RegistryDiagnosticHandler diagnosticHandler;

void dispatch(const std::vector<RegistryDiagnostic>& diagnostics) {
    if (diagnostics.empty()) return;
    RegistryDiagnosticHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = diagnosticHandler;
    }
    if (!handler) return;
    for (const RegistryDiagnostic& d : diagnostics) {
        try {
            handler(d);
        } catch (...) {  // a failing receiver must not break registry access
        }
    }
}

bool isRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

RegistryKeyData* findKey(RegistryKeyMap& keys, const std::string& path) {
    auto it = keys.find(FoldCase(path));
    return it == keys.end() ? nullptr : &it->second;
}

bool keyExists(RegistryKeyMap& keys, const std::string& path) {
    return isRootPath(path) || findKey(keys, path) != nullptr;
}

// The canonical path of `subKey` below `parent`; nothing for a malformed name.
std::optional<std::string> childPath(const std::string& parent, std::string_view subKey) {
    while (!subKey.empty() && subKey.back() == '\\') subKey.remove_suffix(1);
    if (subKey.empty()) return parent;
    if (subKey.front() == '\\') return std::nullopt;
    return canonicalKeyPath(parent + "\\" + std::string(subKey));
}

}  // namespace

void setRegistryDiagnosticHandler(RegistryDiagnosticHandler handler) {
    std::lock_guard lock(handlerMutex);
    diagnosticHandler = std::move(handler);
}

// ---- Registry

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<Registry> Registry::open(const std::filesystem::path& file) { return std::make_shared<Registry>(file); }

std::shared_ptr<Registry> Registry::machine() {
    static std::mutex mutex;
    static std::shared_ptr<Registry> current;
    std::filesystem::path file = machineRegistryFile();
    std::lock_guard lock(mutex);
    if (!current || current->file() != file) current = open(file);
    return current;
}

RegistryKey Registry::rootKey(RegistryRoot root) { return RegistryKey(shared_from_this(), registryRootName(root)); }

std::uint32_t Registry::openKey(RegistryRoot root, std::string_view path, RegistryKey& key) {
    return rootKey(root).openSubKey(path, key);
}

std::uint32_t Registry::openKey(std::string_view fullPath, RegistryKey& key) {
    std::size_t slash = fullPath.find('\\');
    auto root = parseRegistryRoot(fullPath.substr(0, slash));
    if (!root) return ERROR_FILE_NOT_FOUND;
    return openKey(*root, slash == std::string_view::npos ? std::string_view() : fullPath.substr(slash + 1), key);
}

void Registry::reload() {
    std::vector<RegistryDiagnostic> fresh;
    {
        std::lock_guard lock(mutex_);
        loadLocked(fresh);
    }
    dispatch(fresh);
}

void Registry::reloadIfChanged() {
    std::vector<RegistryDiagnostic> fresh;
    {
        std::lock_guard lock(mutex_);
        refreshLocked(fresh);
    }
    dispatch(fresh);
}

std::vector<RegistryDiagnostic> Registry::diagnostics() const {
    std::lock_guard lock(mutex_);
    return diagnostics_;
}

Registry::FileStamp Registry::stampOfFile() const {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void Registry::loadLocked(std::vector<RegistryDiagnostic>& fresh) {
    keys_.clear();
    diagnostics_.clear();
    format_ = RegFileFormat{};
    readError_ = 0;
    stamp_ = stampOfFile();
    loaded_ = true;
    std::string bytes;
    std::uint32_t rc = readWholeFile(file_, bytes);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
        backupBeforeSave_ = false;
        return;
    }
    if (rc != ERROR_SUCCESS) {
        readError_ = rc;
        std::string message = systemMessageText(rc);
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        diagnostics_.push_back({file_.string(), 0, "the registry file cannot be read: " + message});
    } else {
        format_ = parseRegFile(bytes, keys_, diagnostics_, file_.string());
    }
    backupBeforeSave_ = !diagnostics_.empty();
    fresh.insert(fresh.end(), diagnostics_.begin(), diagnostics_.end());
}

void Registry::refreshLocked(std::vector<RegistryDiagnostic>& fresh) {
    if (!loaded_ || stampOfFile() != stamp_) loadLocked(fresh);
}

std::uint32_t Registry::saveLocked(std::vector<RegistryDiagnostic>& fresh) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (backupBeforeSave_ && std::filesystem::exists(file_, ec)) {
        std::filesystem::path backup = file_;
        backup += ".bak";
        std::filesystem::copy_file(file_, backup, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return win32ErrorFromErrno(ec.value(), backup);
        fresh.push_back({file_.string(), 0,
                         "the file had skipped lines and is rewritten; the original is kept as " + backup.string()});
    }
    std::uint32_t rc = writeFileAtomically(file_, formatRegFile(keys_, format_));
    if (rc != ERROR_SUCCESS) return rc;
    backupBeforeSave_ = false;
    stamp_ = stampOfFile();
    return ERROR_SUCCESS;
}

std::uint32_t Registry::run(bool writes, const std::function<std::uint32_t(RegistryKeyMap&)>& operation) {
    std::vector<RegistryDiagnostic> fresh;
    std::uint32_t rc;
    {
        std::lock_guard lock(mutex_);
        refreshLocked(fresh);
        if (writes && readError_ != ERROR_SUCCESS) {
            rc = readError_;
        } else if (!writes) {
            rc = operation(keys_);
        } else {
            RegistryKeyMap before = keys_;
            rc = operation(keys_);
            if (rc == ERROR_SUCCESS) {
                rc = saveLocked(fresh);
                if (rc != ERROR_SUCCESS) keys_ = std::move(before);
            }
        }
    }
    dispatch(fresh);
    return rc;
}

// ---- RegistryKey

void RegistryKey::close() {
    store_.reset();
    path_.clear();
}

std::uint32_t RegistryKey::openSubKey(std::string_view subKey, RegistryKey& result) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    auto path = childPath(path_, subKey);
    if (!path) return ERROR_FILE_NOT_FOUND;
    std::string spelled;
    std::uint32_t rc = store_->run(false, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        if (isRootPath(*path)) {
            spelled = *path;
            return ERROR_SUCCESS;
        }
        RegistryKeyData* key = findKey(keys, *path);
        if (!key) return ERROR_FILE_NOT_FOUND;
        spelled = key->path;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS) result = RegistryKey(store_, spelled);
    return rc;
}

std::uint32_t RegistryKey::createSubKey(std::string_view subKey, RegistryKey& result) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    auto path = childPath(path_, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    std::string spelled = *path;
    bool created = false;
    std::uint32_t rc = store_->run(false, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        if (RegistryKeyData* key = findKey(keys, *path)) spelled = key->path;
        else if (!isRootPath(*path)) created = true;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS && created) {
        rc = store_->run(true, [&](RegistryKeyMap& keys) {
            spelled = ensureKey(keys, *path).path;
            return ERROR_SUCCESS;
        });
    }
    if (rc == ERROR_SUCCESS) result = RegistryKey(store_, spelled);
    return rc;
}

std::uint32_t RegistryKey::deleteSubKey(std::string_view subKey) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    auto path = childPath(path_, subKey);
    if (!path) return ERROR_FILE_NOT_FOUND;
    if (isRootPath(*path)) return ERROR_ACCESS_DENIED;
    return store_->run(true, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        return eraseKeyTree(keys, *path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

std::uint32_t RegistryKey::queryValue(std::string_view name, RegistryValue& value) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    return store_->run(false, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        RegistryKeyData* key = findKey(keys, path_);
        const RegistryValue* found = key ? findValue(*key, name) : nullptr;
        if (!found) return ERROR_FILE_NOT_FOUND;
        value = *found;
        return ERROR_SUCCESS;
    });
}

std::uint32_t RegistryKey::queryValue(std::string_view name, std::uint32_t* type, void* data,
                                      std::uint32_t* size) const {
    RegistryValue value;
    std::uint32_t rc = queryValue(name, value);
    if (rc != ERROR_SUCCESS) return rc;
    if (type) *type = value.type;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    auto needed = static_cast<std::uint32_t>(value.data.size());
    if (data && *size < needed) rc = ERROR_MORE_DATA;
    else if (data) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return rc;
}

std::uint32_t RegistryKey::setValue(std::string_view name, const RegistryValue& value) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    return store_->run(true, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        qd::os::setValue(ensureKey(keys, path_), name, value);
        return ERROR_SUCCESS;
    });
}

std::uint32_t RegistryKey::deleteValue(std::string_view name) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    return store_->run(true, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        RegistryKeyData* key = findKey(keys, path_);
        return key && eraseValue(*key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

std::uint32_t RegistryKey::subKeyNames(std::vector<std::string>& names) const {
    names.clear();
    if (!store_) return ERROR_INVALID_HANDLE;
    return store_->run(false, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        std::string below = FoldCase(path_) + "\\";
        for (auto it = keys.lower_bound(below); it != keys.end() && it->first.compare(0, below.size(), below) == 0;
             ++it) {
            if (it->first.find('\\', below.size()) == std::string::npos)
                names.push_back(it->second.path.substr(it->second.path.rfind('\\') + 1));
        }
        return ERROR_SUCCESS;
    });
}

std::uint32_t RegistryKey::valueNames(std::vector<std::string>& names) const {
    names.clear();
    if (!store_) return ERROR_INVALID_HANDLE;
    return store_->run(false, [&](RegistryKeyMap& keys) {
        if (!keyExists(keys, path_)) return ERROR_KEY_DELETED;
        if (RegistryKeyData* key = findKey(keys, path_))
            for (const auto& entry : key->values) names.push_back(entry.first);
        return ERROR_SUCCESS;
    });
}

}  // namespace qd::os
