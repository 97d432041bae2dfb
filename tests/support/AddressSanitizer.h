// Whether this test code is compiled with AddressSanitizer: a test that calls
// the sanitizer's interface, or that the sanitizer's needs rule out, is
// compiled for that build alone.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

}  // namespace testsupport
