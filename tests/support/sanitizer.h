#pragma once
// Whether this test program is built with AddressSanitizer (the Sanitize build type, or
// -fsanitize=address given otherwise): GCC says so with __SANITIZE_ADDRESS__, Clang
// through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define QD_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace qd::testing {

#ifdef QD_TEST_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace qd::testing
