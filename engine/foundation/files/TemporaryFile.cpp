#include "engine/foundation/files/TemporaryFile.h"

#include "engine/foundation/files/ScratchDisk.h"
#include "platform/fileio/PrivateFolder.h"
#include "platform/fileio/RunNames.h"

#include <filesystem>

namespace Vantor {

namespace {

constexpr const char* kDefaultPrefix = "ZEB";

// A prefix is a plain start of a file name.
bool IsValidPrefix(const std::string& prefix)
{
    return !prefix.empty() && prefix.find('/') == std::string::npos && prefix != "." && prefix != "..";
}

} // namespace

CTemporaryFile::CTemporaryFile(const CTemporaryFile& other) : CFile(other)
{
    CCriticalSectionGuard guard(other.m_lock);
    m_expectedSize = other.m_expectedSize;
    m_buffering = other.m_buffering;
}

CTemporaryFile& CTemporaryFile::operator=(const CTemporaryFile& other)
{
    if (this == &other) return *this;
    CFile::operator=(other);
    uint64_t expected;
    EFileBuffering buffering;
    {
        CCriticalSectionGuard guard(other.m_lock);
        expected = other.m_expectedSize;
        buffering = other.m_buffering;
    }
    CCriticalSectionGuard guard(m_lock);
    m_expectedSize = expected;
    m_buffering = buffering;
    return *this;
}

CTemporaryFile::~CTemporaryFile()
{
    CTemporaryFile::Close();
}

void CTemporaryFile::Close()
{
    // The file has no name: closing its last descriptor removes it.
    CFile::Close();
}

CIOStatus CTemporaryFile::SetLength(uint64_t length)
{
    {
        CCriticalSectionGuard guard(m_lock);
        if (m_path.empty() && length > m_expectedSize) m_expectedSize = length;
    }
    return CFile::SetLength(length);
}

uint64_t CTemporaryFile::GetExpectedSize()
{
    CCriticalSectionGuard guard(m_lock);
    return m_expectedSize;
}

void CTemporaryFile::Open()
{
    if (m_path.empty()) m_path = ChooseScratchDisk(m_expectedSize).productFolderPath;
    int folder = -1;
    int error = Platform::OpenPrivateFolder(m_path, folder);
    if (error == 0) {
        const CUniqueFd folderFd(folder);
        int fd = -1;
        error = Platform::CreateAnonymousFile(folderFd.Get(), Platform::MakeRunPrefix(kDefaultPrefix), fd);
        if (error == 0) {
            m_handle = fd;
            m_overlapped = true;
            if (m_buffering == EFileBuffering::Unbuffered) OpenUnbuffered();
            return;
        }
    }
    // The disk is chosen again at the next use.
    m_path.clear();
    m_openError = CIOStatus::InvalidHandle(error);
}

CUniqueFd MakeTemporaryFile(std::string& name, uint64_t expectedSize, const char* prefix)
{
    name.clear();
    const std::string start = prefix ? prefix : kDefaultPrefix;
    if (!IsValidPrefix(start)) return CUniqueFd();
    const std::string product = ChooseScratchDisk(expectedSize).productFolderPath;
    int folder = -1;
    if (Platform::OpenPrivateFolder(product, folder) != 0) return CUniqueFd();
    const CUniqueFd folderFd(folder);
    std::string fileName;
    int fd = -1;
    if (Platform::CreateUniqueFile(folderFd.Get(), Platform::MakeRunPrefix(start), fileName, fd) != 0) return CUniqueFd();
    name = (std::filesystem::path(product) / fileName).string();
    return CUniqueFd(fd);
}

bool MakeTemporaryFileName(std::string& name, uint64_t expectedSize, const char* prefix)
{
    CUniqueFd file = MakeTemporaryFile(name, expectedSize, prefix);
    if (!file) return false;
    file.Reset();
    return true;
}

} // namespace Vantor
