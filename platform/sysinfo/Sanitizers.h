// Which sanitizer this code is compiled for, alike under gcc (__SANITIZE_*__) and clang
// (__has_feature): QUILVANT_ASAN for AddressSanitizer, QUILVANT_TSAN for ThreadSanitizer.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUILVANT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILVANT_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QUILVANT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILVANT_TSAN 1
#endif
#endif
