// Temporary files on the scratch disks (ScratchDisk.h).
//
// CTemporaryFile is made on first use on a disk chosen for its expected size, as a file without a
// name (O_TMPFILE) in that disk's product folder: nothing can open it by name, and it is gone when
// its last copy is closed or the process ends, however it ends. Its path is the folder that holds
// it. Copies share the file through duplicated descriptors. Closing keeps the chosen folder; the
// next use makes a new, empty file there. Files are overlapped: requests run on threads of their
// own. An unbuffered file moves its aligned transfers past the page cache where the disk's file
// system allows it (File.h).
//
// MakeTemporaryFile makes a named file ("ZEB..." or the given prefix) for callers that need a name;
// such files are removed by CleanUpScratchDisks once the run that made them has ended.
#pragma once

#include "engine/foundation/files/File.h"
#include "engine/foundation/files/PosixFile.h"

#include <cstdint>
#include <string>

namespace Vantor {

enum class EFileBuffering { Buffered, Unbuffered };

class CTemporaryFile : public CFile {
public:
    explicit CTemporaryFile(uint64_t expectedSize = 0, EFileBuffering buffering = EFileBuffering::Buffered)
        : m_expectedSize(expectedSize), m_buffering(buffering)
    {
    }
    CTemporaryFile(const CTemporaryFile& other);
    CTemporaryFile& operator=(const CTemporaryFile& other);
    ~CTemporaryFile() override;

    void Close() override;
    // A file that has no disk yet takes the length as its expected size before the disk is
    // chosen, so the choice sees the real size; the space is then reserved.
    CIOStatus SetLength(uint64_t length) override;

    uint64_t GetExpectedSize();

protected:
    void Open() override;

private:
    uint64_t m_expectedSize;
    EFileBuffering m_buffering;
};

// A new, empty file of mode 0600 in the product folder of a disk chosen for the expected size,
// named prefix (null: "ZEB"), this run's number and random characters. Returns its open
// descriptor (invalid when no file could be made) and its full name in name (empty then).
CUniqueFd MakeTemporaryFile(std::string& name, uint64_t expectedSize, const char* prefix = nullptr);

// The same, closing the file: true with its full name, or false with an empty name.
bool MakeTemporaryFileName(std::string& name, uint64_t expectedSize, const char* prefix = nullptr);

} // namespace Vantor
