/*
 * Hands out per-thread instance numbers that run from 1 to 2147483646 and then wrap; tests can
 * preset the counter.
 */
#include "common/class_id_generator.h"

namespace qd::basClassIDGenerator {
namespace {
thread_local int32_t t_counter = 0;
}

int32_t NextInstanceID() noexcept {
  if (t_counter > 2147483645) t_counter = 0;
  return ++t_counter;
}

void SetInstanceCounterForTesting(int32_t value) noexcept { t_counter = value; }

}  // namespace qd::basClassIDGenerator
