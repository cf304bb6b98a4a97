// CReplacementFile: the new content of a file, written beside it and put in its place only when
// whole, so that the target holds its old content or the whole new one, and a process that dies
// while writing leaves nothing behind.
//
// The new file has no name while it is written (O_TMPFILE in the target's folder): if the process
// dies, the system removes it. Commit gives it a short-lived name and renames that over the
// target. Where the file system has no unnamed files, it is written under a hidden name that
// carries the writer's process id (".<name>.~<pid>-XXXXXX"); such files of processes that no
// longer run are removed the next time a file of that name is replaced.
//
// Only a regular file that the user may write is replaced (a symbolic link is replaced itself,
// never what it names); a folder, FIFO, device or socket, or a file without write permission (for
// the superuser too: one without any write permission bit), is refused with EISDIR, EINVAL or
// EACCES before anything is written.
#pragma once

#include "engine/foundation/files/PosixFile.h"

#include <string>

#include <sys/types.h>

namespace Vantor {

// 0 when a file may be written to the path (nothing there, or a regular file the user may write),
// otherwise the system error number that tells why not.
int CheckReplaceable(const std::string& target);

class CReplacementFile {
public:
    // Opens the new file; see GetError.
    explicit CReplacementFile(const std::string& target);
    // Without Commit, the new file goes and the target stays as it was.
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // The descriptor to write to (read and write), or -1 when opening failed.
    int GetDescriptor() const { return m_fd.Get(); }
    // Hands the descriptor over (for a library that closes it itself); Commit still works after the
    // new owner has written and closed it, as long as this object lives.
    CUniqueFd TakeDescriptor();
    // The system error number of the last failure, 0 when none.
    int GetError() const { return m_error; }

    // Gives the new file the mode and puts it in place of the target.
    bool Commit(mode_t mode);

private:
    bool Publish();

    std::string m_target;
    std::string m_temporary; // the named temporary, while one exists
    CUniqueFd m_fd;
    CUniqueFd m_keep; // a second descriptor of an unnamed file, so it outlives TakeDescriptor
    bool m_unnamed = false;
    int m_error = 0;
};

} // namespace Vantor
