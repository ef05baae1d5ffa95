/*
 * Checks the process-wide resource registry. Entries registered under a type name and a numeric
 * identifier are found with the type compared without regard to case. Registering the same pair
 * again replaces the entry, and unregistering removes it.
 */
#include "platform/os/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace qd::os {
namespace {

constexpr std::array<std::uint8_t, 3> kFirst{1, 2, 3};
constexpr std::array<std::uint8_t, 2> kSecond{9, 8};

TEST(ProgramResources, FoundByTypeWithoutCaseAndByIdentifier) {
  RegisterResource("AVI", 7001, kFirst);
  auto found = FindResource("avi", 7001);
  ASSERT_TRUE(found.has_value());
  // The returned view must point at kFirst's own storage and report its length.
  EXPECT_EQ(found->data(), kFirst.data());
  EXPECT_EQ(found->size(), kFirst.size());

  EXPECT_FALSE(FindResource("AVI", 7002).has_value());
  EXPECT_FALSE(FindResource("BITMAP", 7001).has_value());
  // The registry outlives each test, so every test removes what it added and uses its own
  // identifier.
  UnregisterResource("AVI", 7001);
}

TEST(ProgramResources, RegisteringAgainReplacesAndUnregisterForgets) {
  RegisterResource("AVI", 7003, kFirst);
  RegisterResource("Avi", 7003, kSecond);
  auto found = FindResource("AVI", 7003);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->data(), kSecond.data());

  UnregisterResource("aVi", 7003);
  EXPECT_FALSE(FindResource("AVI", 7003).has_value());
}

}  // namespace
}  // namespace qd::os
