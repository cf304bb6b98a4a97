// An open file descriptor that closes itself, with whole transfers at 64-bit offsets. Transfers
// go on after short transfers and interruptions; results are 0 or an errno (a read past the end
// gives ENODATA).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace Qtvr {

class CFileHandle {
public:
    CFileHandle() = default;
    explicit CFileHandle(int fd) : m_fd(fd) {}
    ~CFileHandle() { Close(); }
    CFileHandle(CFileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Opens for reading; 0 or an errno.
    int OpenRead(const std::filesystem::path& path);
    // Creates or empties the file for writing (mode 0666 less the umask); 0 or an errno.
    int Create(const std::filesystem::path& path);
    // Creates a new file exclusively, never following a link; 0 or an errno (EEXIST when taken).
    int CreateNew(const std::filesystem::path& path);

    int ReadAt(uint64_t offset, std::span<uint8_t> buffer) const;
    int WriteAt(uint64_t offset, std::span<const uint8_t> data) const;
    // The file's size in bytes into size; 0 or an errno.
    int Size(uint64_t& size) const;
    // Flushes the data to the disk and closes; 0 or an errno.
    int SyncAndClose();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace Qtvr
