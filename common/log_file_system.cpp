/*
 * Keeps the installed factory in one atomic pointer, so setting and reading it need no lock.
 */
#include "common/log_file_system.h"

#include <atomic>

namespace qd {

namespace {

std::atomic<LogFileSystemFactory> g_factory{nullptr};

}  // namespace

void SetLogFileSystemFactory(LogFileSystemFactory factory) noexcept { g_factory.store(factory); }

LogFileSystemFactory GetLogFileSystemFactory() noexcept { return g_factory.load(); }

}  // namespace qd
