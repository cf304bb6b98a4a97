// The writer's results: 0 for success, otherwise a negative 16-bit movie error code, the form the
// caller reports to the user with the code's number.
#pragma once

#include <cerrno>

namespace Qtvr {

enum EWriterResult : int {
    kNoError = 0,
    kDiskFull = -34,
    kIoError = -36,
    kFileNotFound = -43,
    kBadParameter = -50, // missing path, unreadable image layout, fewer than 24 rows
    kPermissionDenied = -54,
    kOutOfMemory = -108,
    kCodecError = -8961, // the codec refuses the tile or fails to compress it
};

// The result for a failed file operation's errno.
inline int ResultFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ENOMEM: return kOutOfMemory;
    default: return kIoError;
    }
}

} // namespace Qtvr
