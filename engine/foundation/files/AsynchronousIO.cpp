#include "engine/foundation/files/AsynchronousIO.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Vantor {

namespace {

constexpr int kMaxAttempts = 20;
constexpr int kShortPauses = 5;
constexpr std::chrono::milliseconds kShortPause{50};
constexpr std::chrono::milliseconds kLongPause{150};

void SleepFor(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
}

std::atomic<CRetryPauseOverride::Pause> g_pause{&SleepFor};

} // namespace

CRetryPauseOverride::CRetryPauseOverride(Pause pause) : m_saved(g_pause.exchange(pause)) {}

CRetryPauseOverride::~CRetryPauseOverride()
{
    g_pause.store(m_saved);
}

CAsynchronousIO::CAsynchronousIO(CFile& file) : m_file(file) {}

CAsynchronousIO::~CAsynchronousIO()
{
    Complete();
}

void CAsynchronousIO::Record(int32_t kind, uint32_t retryFlags, uint64_t offset, void* buffer, uint32_t size)
{
    m_started = true;
    m_kind = kind;
    m_retryFlags = retryFlags;
    m_offset = offset;
    m_buffer = buffer;
    m_size = size;
}

CIOStatus CAsynchronousIO::Transfer(int fd)
{
    CIOStatus status;
    for (int attempt = 1;; ++attempt) {
        const int error = m_file.TransferAt(m_kind != kRead, fd, m_offset, m_buffer, m_size);
        status = CIOStatus::FromErrno(error);
        if (status.Kind() != EIOStatus::NotEnoughMemory || !(m_retryFlags & kRetryResourceShortage)) break;
        g_pause.load()(attempt <= kShortPauses ? kShortPause : kLongPause);
        if (attempt >= kMaxAttempts) break;
    }
    return status;
}

bool CAsynchronousIO::Start(int32_t kind, uint32_t retryFlags, uint64_t offset, void* buffer, uint32_t size)
{
    std::unique_lock lock(m_mutex);
    if (m_started) return !m_error.IsFailure();
    Record(kind, retryFlags, offset, buffer, size);

    CIOStatus failure;
    const int fd = m_file.GetTransferHandle(failure, offset, buffer, size);
    if (!m_file.IsOverlapped()) return true; // the transfer happens in Complete
    if (fd < 0) {
        m_error = failure;
        m_done = true;
        return false;
    }
    m_error = CIOStatus::Pending();
    m_running = true;
    const bool posted = m_file.PostTransfer([this, fd] {
        const CIOStatus status = Transfer(fd);
        std::lock_guard guard(m_mutex);
        m_error = status;
        m_running = false;
        m_done = true;
        m_ended.notify_all();
    });
    if (!posted) {
        // No thread to be had: the transfer runs here and is finished when Start returns.
        m_error = Transfer(fd);
        m_running = false;
        m_done = true;
    }
    return !m_error.IsFailure();
}

CIOStatus CAsynchronousIO::Perform(int32_t kind, uint32_t retryFlags, uint64_t offset, void* buffer, uint32_t size)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            Record(kind, retryFlags, offset, buffer, size);
            CIOStatus failure;
            const int fd = m_file.GetTransferHandle(failure, offset, buffer, size);
            m_error = fd < 0 ? failure : Transfer(fd);
            m_done = true;
        }
    }
    Complete();
    return GetError();
}

void CAsynchronousIO::Complete()
{
    std::unique_lock lock(m_mutex);
    if (!m_done && !m_running) {
        // Not overlapped (or never started): the transfer happens now, on this thread.
        if (m_started) {
            m_error = m_kind == kRead ? m_file.ReadSynchronous(m_offset, m_buffer, m_size)
                                      : m_file.WriteSynchronous(m_offset, m_buffer, m_size);
        }
        m_done = true;
    }
    m_ended.wait(lock, [this] { return m_done; });
}

CIOStatus CAsynchronousIO::GetError()
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool CAsynchronousIO::IsDone()
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

bool CAsynchronousIO::IsRunning()
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void CAsynchronousIO::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_ended.wait_until(lock, deadline, [this] { return m_done; });
}

void CompleteAsynchronousIOs(const std::vector<CSmartPtr<CAsynchronousIO>>& requests)
{
    std::vector<CAsynchronousIO*> running;
    for (const CSmartPtr<CAsynchronousIO>& request : requests) {
        if (request && request->IsRunning()) running.push_back(request.Get());
    }
    if (!running.empty()) {
        const auto seconds = std::max<size_t>(5, running.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (CAsynchronousIO* request : running) request->WaitUntil(deadline);
    }
    for (const CSmartPtr<CAsynchronousIO>& request : requests) {
        if (request) request->Complete();
    }
}

} // namespace Vantor
