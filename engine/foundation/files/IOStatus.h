// The outcome of a file operation: one kind that callers switch on, plus the system's errno for
// the text of a failure (GetSystemErrorText / AddSystemError).
//
//   Success            the operation finished and moved every byte
//   Pending            an asynchronous transfer is still running
//   InvalidHandle      the file could not be opened or created (the errno says why)
//   DiskFull           no space left, or the disk quota is used up
//   NotEnoughMemory    a passing shortage of memory; a request retries it when asked to
//   NoSystemResources  a passing shortage of other system resources; callers retry it
//   EndOfFile          the file ended before the whole count was read
//   Failed             any other error
#pragma once

#include <cstdint>

namespace Vantor {

enum class EIOStatus : uint8_t {
    Success,
    Pending,
    InvalidHandle,
    DiskFull,
    NotEnoughMemory,
    NoSystemResources,
    EndOfFile,
    Failed,
};

class CIOStatus {
public:
    constexpr CIOStatus() noexcept = default;
    constexpr CIOStatus(EIOStatus kind, int32_t systemError) noexcept : m_kind(kind), m_systemError(systemError) {}

    // 0 is success; every other errno maps to the kind callers switch on.
    static CIOStatus FromErrno(int32_t error) noexcept;
    static constexpr CIOStatus Pending() noexcept { return CIOStatus(EIOStatus::Pending, 0); }
    // The file could not be opened; error is why (the errno of the open).
    static CIOStatus InvalidHandle(int32_t error) noexcept;

    constexpr EIOStatus Kind() const noexcept { return m_kind; }
    // The errno behind a failure, for its text; 0 for success and pending.
    constexpr int32_t SystemError() const noexcept { return m_systemError; }
    constexpr bool IsSuccess() const noexcept { return m_kind == EIOStatus::Success; }
    constexpr bool IsPending() const noexcept { return m_kind == EIOStatus::Pending; }
    constexpr bool IsFailure() const noexcept { return !IsSuccess() && !IsPending(); }

    constexpr bool operator==(const CIOStatus&) const noexcept = default;

private:
    EIOStatus m_kind = EIOStatus::Success;
    int32_t m_systemError = 0;
};

} // namespace Vantor
