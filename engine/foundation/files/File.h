// CFile: a lockable file, opened on first use and read and written at explicit 64-bit offsets.
//
// The derived class's Open makes the handle (a file descriptor) and says whether the file is
// overlapped: its requests (AsynchronousIO.h) then transfer on the file's own transfer thread and
// any number may be outstanding at once; otherwise a request transfers when it is completed. Every
// operation reports a CIOStatus and nothing throws. A transfer moves the whole count or fails.
//
// The lock guards opening and closing and makes each synchronous transfer one step, so a file is
// never closed under it; closing a file while an overlapped request runs on it is the caller's
// to avoid. Copies share the open file through duplicated descriptors.
//
// An unbuffered file (OpenUnbuffered) holds a second descriptor that bypasses the page cache and
// moves every transfer that is aligned for it (UnbufferedIO.h); the rest go through the page cache.
// Where the file system refuses, or an unbuffered transfer fails as not allowed (EINVAL), the file
// goes on buffered.
#pragma once

#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/files/FileIOWorker.h"
#include "engine/foundation/files/IOStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vantor {

class CAsynchronousIO;

// Retry flags of requests: bit 0 retries passing memory shortages inside the request.
constexpr uint32_t kRetryResourceShortage = 1;

class CFile {
public:
    CFile() = default;
    // The copy holds a duplicate of an open source's handle; when it cannot be duplicated the
    // copy reports the failure on every use until it is closed, so it never works on a file of
    // its own while the source's data are elsewhere.
    CFile(const CFile& other);
    // Closes the target first (the virtual Close), then copies as above.
    CFile& operator=(const CFile& other);
    virtual ~CFile();

    // The open handle, opening the file when it is closed; -1 when it cannot be opened, with the
    // reason in whyNot.
    int GetHandle(CIOStatus& whyNot);
    int GetHandle();
    // Waits for the overlapped transfers posted through this object, then closes the handle.
    virtual void Close();

    CIOStatus ReadSynchronous(uint64_t offset, void* buffer, uint32_t size);
    CIOStatus WriteSynchronous(uint64_t offset, const void* buffer, uint32_t size);
    // Gives the file this length; growing it reserves the disk space, so a full disk fails here
    // (EIOStatus::DiskFull) instead of at a later write.
    virtual CIOStatus SetLength(uint64_t length);

    // Reads at the offset and returns when the data are there; an overlapped file's read retries
    // passing memory shortages.
    CIOStatus Read(uint64_t offset, void* buffer, uint32_t size);
    // Starts a write with the retry flags and returns its request (AsynchronousIO.h), or null when
    // it failed at once. On a file that is not overlapped nothing is written until the request
    // is completed or released. The buffer must stay valid until then.
    CSmartPtr<CAsynchronousIO> WriteAsync(uint32_t retryFlags, uint64_t offset, const void* buffer, uint32_t size);

    std::string GetPath();
    bool IsOverlapped();
    // True while aligned transfers bypass the page cache.
    bool IsUnbuffered();

protected:
    // Opens or creates the file, under the lock: sets m_handle and m_overlapped, or leaves
    // m_handle at -1 and sets m_openError.
    virtual void Open() = 0;
    // Under the lock, after Open has made the handle: adds the unbuffered descriptor where the file
    // system allows it.
    void OpenUnbuffered();

    mutable CCriticalSection m_lock;
    std::string m_path;
    int m_handle = -1;
    bool m_overlapped = false;
    CIOStatus m_openError = CIOStatus::InvalidHandle(0);

private:
    friend class CAsynchronousIO;

    void CopyFrom(const CFile& other);
    // Runs the job on this file's transfer thread; false when there is no thread to be had.
    bool PostTransfer(std::function<void()> job);
    // The open handle for this transfer (opening the file when it is closed): the unbuffered one
    // when the transfer is aligned for it; -1 with the reason in whyNot.
    int GetTransferHandle(CIOStatus& whyNot, uint64_t offset, const void* buffer, uint32_t size);
    // Reads (or writes) on the handle from GetTransferHandle; 0 or an errno. An unbuffered transfer
    // the file system does not allow is done again buffered, and the file stays buffered.
    int TransferAt(bool write, int fd, uint64_t offset, void* buffer, uint32_t size);

    bool m_duplicationFailed = false;
    int m_unbufferedHandle = -1;
    bool m_unbufferedRefused = false;
    std::unique_ptr<CFileIOWorker> m_worker; // made on the first overlapped transfer; not copied
};

// The size of a memory page in bytes.
uint32_t GetSystemPageSize();

} // namespace Vantor
