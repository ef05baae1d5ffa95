#pragma once
// Instance numbers for lifecycle reports, one counter per thread.

#include <cstdint>

namespace qd::basClassIDGenerator {

// Adds 1 to the thread's counter and returns it; a counter above 2147483645 is
// first reset to 0, so the numbers run from 1 to 2147483646 and start again.
int32_t NextInstanceID() noexcept;

// Sets the thread's counter (tests of the wrap).
void SetInstanceCounterForTesting(int32_t value) noexcept;

}  // namespace qd::basClassIDGenerator
