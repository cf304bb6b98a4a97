// Small helpers over POSIX file descriptors for the file-system routines: an owning descriptor and
// whole-buffer reads and writes that go on after short transfers and interruptions.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace Vantor {

class CUniqueFd {
public:
    explicit CUniqueFd(int fd = -1) noexcept : m_fd(fd) {}
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept
    {
        if (this != &other) { Reset(); m_fd = std::exchange(other.m_fd, -1); }
        return *this;
    }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    ~CUniqueFd() { Reset(); }

    int Get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    // Closes now; false when close reports a failure (a write that did not reach the file).
    bool Close() noexcept;
    void Reset() noexcept;

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes);
// Reads to the end; false on a read error or when more than limit bytes come.
bool ReadAll(int fd, std::string& bytes, size_t limit);
// Copies the rest of one descriptor into the other.
bool CopyContent(int from, int to);

// Fills a new file beside the target and puts it in the target's place (CReplacementFile): the
// target then holds the old or the new content, never a part, and nothing is left behind. The new
// file gets the mode given (the umask does not apply). Nothing changes when fill answers false.
// False with errno set when the target cannot be replaced (see CheckReplaceable).
bool ReplaceFile(const std::string& target, const std::function<bool(int fd)>& fill, unsigned mode);
bool ReplaceFileContent(const std::string& target, std::string_view bytes, unsigned mode);

} // namespace Vantor
