/*
 * Sorts errno values into the few kinds callers switch on and keeps the number beside the kind, so
 * a failure can still be explained in the system's words.
 */
#include "engine/foundation/files/IOStatus.h"

#include <cerrno>

namespace Vantor {

CIOStatus CIOStatus::FromErrno(int32_t error) noexcept
{
    switch (error) {
    case 0:
        return CIOStatus();
    case EBADF:
        return CIOStatus(EIOStatus::InvalidHandle, error);
    case ENOSPC:
    case EDQUOT:
        return CIOStatus(EIOStatus::DiskFull, error);
    case ENOMEM:
        return CIOStatus(EIOStatus::NotEnoughMemory, error);
    case EAGAIN:
    case ENOBUFS:
        return CIOStatus(EIOStatus::NoSystemResources, error);
    case ENODATA:
        return CIOStatus(EIOStatus::EndOfFile, error);
    default:
        return CIOStatus(EIOStatus::Failed, error);
    }
}

CIOStatus CIOStatus::InvalidHandle(int32_t error) noexcept
{
    // An error of 0 becomes EBADF, so this result always carries an errno.
    return CIOStatus(EIOStatus::InvalidHandle, error != 0 ? error : EBADF);
}

} // namespace Vantor
