/*
 * Hands out a read descriptor only for a regular file, by checking the name, opening without
 * blocking and checking the opened descriptor again before blocking reads are restored.
 */
#include "engine/bitmapio/RegularFile.h"

#include "engine/foundation/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Vantor::BitmapIOInternal {

EFileKind GetFileKind(const std::string& fileName, int* systemError)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        if (systemError) *systemError = errno;
        return EFileKind::Missing;
    }
    return S_ISREG(st.st_mode) ? EFileKind::Regular : EFileKind::Other;
}

CUniqueFd OpenRegularFileForReading(const std::string& fileName, CError& errors)
{
    // A device is not even opened (opening some has effects); the check after the open covers a
    // file replaced in between.
    if (GetFileKind(fileName) == EFileKind::Other) {
        errors.AddErrorFormatted(kMessageNotRegularFile, fileName);
        return CUniqueFd();
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. A name that was Missing comes
    // here too, so that errno of the failed open gives the reason.
    CUniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        AddSystemError(errors, errno);
        return CUniqueFd();
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        AddSystemError(errors, errno);
        return CUniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        errors.AddErrorFormatted(kMessageNotRegularFile, fileName);
        return CUniqueFd();
    }
    // Only O_NONBLOCK is taken out; the other status flags are written back as read.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
        AddSystemError(errors, errno);
        return CUniqueFd();
    }
    return fd;
}

} // namespace Vantor::BitmapIOInternal
