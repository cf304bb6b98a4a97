#include "engine/foundation/files/File.h"

#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/foundation/files/UnbufferedIO.h"
#include "platform/fileio/PositionedIO.h"

#include <cerrno>

namespace Vantor {

CFile::CFile(const CFile& other)
{
    CopyFrom(other);
}

CFile& CFile::operator=(const CFile& other)
{
    if (this == &other) return *this;
    Close();
    CopyFrom(other);
    return *this;
}

CFile::~CFile()
{
    CFile::Close();
}

// The two locks are never held together, so copies made in opposite directions cannot deadlock.
void CFile::CopyFrom(const CFile& other)
{
    std::string path;
    bool overlapped;
    int handle = -1;
    int unbuffered = -1;
    bool refused;
    int error = 0;
    {
        CCriticalSectionGuard guard(other.m_lock);
        path = other.m_path;
        overlapped = other.m_overlapped;
        refused = other.m_unbufferedRefused;
        if (other.m_handle >= 0) {
            handle = Platform::DuplicateDescriptor(other.m_handle);
            if (handle < 0) error = errno;
        }
        // Without a duplicate the copy is buffered.
        if (handle >= 0 && other.m_unbufferedHandle >= 0)
            unbuffered = Platform::DuplicateDescriptor(other.m_unbufferedHandle);
    }
    CCriticalSectionGuard guard(m_lock);
    m_path = std::move(path);
    m_overlapped = overlapped;
    m_handle = handle;
    m_unbufferedHandle = unbuffered;
    m_unbufferedRefused = refused;
    m_duplicationFailed = error != 0;
    if (m_duplicationFailed) m_openError = CIOStatus::InvalidHandle(error);
}

int CFile::GetHandle(CIOStatus& whyNot)
{
    CCriticalSectionGuard guard(m_lock);
    if (m_handle < 0 && !m_duplicationFailed) Open();
    if (m_handle < 0) whyNot = m_openError;
    return m_handle;
}

int CFile::GetHandle()
{
    CIOStatus ignored;
    return GetHandle(ignored);
}

void CFile::Close()
{
    CCriticalSectionGuard guard(m_lock);
    if (m_worker) m_worker->Drain();
    Platform::CloseDescriptor(m_handle);
    m_handle = -1;
    Platform::CloseDescriptor(m_unbufferedHandle);
    m_unbufferedHandle = -1;
    m_unbufferedRefused = false;
    m_duplicationFailed = false;
}

void CFile::OpenUnbuffered()
{
    if (m_handle >= 0 && m_unbufferedHandle < 0) m_unbufferedHandle = OpenUnbufferedTwin(m_handle);
}

int CFile::GetTransferHandle(CIOStatus& whyNot, uint64_t offset, const void* buffer, uint32_t size)
{
    CCriticalSectionGuard guard(m_lock);
    const int fd = GetHandle(whyNot);
    if (fd >= 0 && m_unbufferedHandle >= 0 && !m_unbufferedRefused && IsUnbufferedTransfer(offset, buffer, size))
        return m_unbufferedHandle;
    return fd;
}

int CFile::TransferAt(bool write, int fd, uint64_t offset, void* buffer, uint32_t size)
{
    int error = write ? Platform::WriteAt(fd, offset, buffer, size) : Platform::ReadAt(fd, offset, buffer, size);
    if (error != EINVAL) return error;
    int buffered;
    {
        // The unbuffered descriptor stays open until the file is closed: other transfers may use it.
        CCriticalSectionGuard guard(m_lock);
        if (fd != m_unbufferedHandle || m_handle < 0) return error;
        m_unbufferedRefused = true;
        buffered = m_handle;
    }
    return write ? Platform::WriteAt(buffered, offset, buffer, size) : Platform::ReadAt(buffered, offset, buffer, size);
}

CIOStatus CFile::ReadSynchronous(uint64_t offset, void* buffer, uint32_t size)
{
    CCriticalSectionGuard guard(m_lock);
    CIOStatus failure;
    const int fd = GetTransferHandle(failure, offset, buffer, size);
    if (fd < 0) return failure;
    return CIOStatus::FromErrno(TransferAt(false, fd, offset, buffer, size));
}

CIOStatus CFile::WriteSynchronous(uint64_t offset, const void* buffer, uint32_t size)
{
    CCriticalSectionGuard guard(m_lock);
    CIOStatus failure;
    const int fd = GetTransferHandle(failure, offset, buffer, size);
    if (fd < 0) return failure;
    return CIOStatus::FromErrno(TransferAt(true, fd, offset, const_cast<void*>(buffer), size));
}

CIOStatus CFile::SetLength(uint64_t length)
{
    CIOStatus failure;
    const int fd = GetHandle(failure);
    if (fd < 0) return failure;
    return CIOStatus::FromErrno(Platform::ReserveFileSize(fd, length));
}

CIOStatus CFile::Read(uint64_t offset, void* buffer, uint32_t size)
{
    CIOStatus failure;
    if (GetHandle(failure) < 0) return failure;
    if (!IsOverlapped()) return ReadSynchronous(offset, buffer, size);
    CSmartPtr<CAsynchronousIO> request = MakeCounted<CAsynchronousIO>(*this);
    return request->Perform(CAsynchronousIO::kRead, kRetryResourceShortage, offset, buffer, size);
}

CSmartPtr<CAsynchronousIO> CFile::WriteAsync(uint32_t retryFlags, uint64_t offset, const void* buffer, uint32_t size)
{
    CSmartPtr<CAsynchronousIO> request = MakeCounted<CAsynchronousIO>(*this);
    if (!request->Start(CAsynchronousIO::kWrite, retryFlags, offset, const_cast<void*>(buffer), size)) return nullptr;
    return request;
}

bool CFile::PostTransfer(std::function<void()> job)
{
    CCriticalSectionGuard guard(m_lock);
    if (!m_worker) m_worker = std::make_unique<CFileIOWorker>();
    return m_worker->Post(std::move(job));
}

std::string CFile::GetPath()
{
    CCriticalSectionGuard guard(m_lock);
    return m_path;
}

bool CFile::IsOverlapped()
{
    CCriticalSectionGuard guard(m_lock);
    return m_overlapped;
}

bool CFile::IsUnbuffered()
{
    CCriticalSectionGuard guard(m_lock);
    return m_unbufferedHandle >= 0 && !m_unbufferedRefused;
}

uint32_t GetSystemPageSize()
{
    return Platform::PageSize();
}

} // namespace Vantor
