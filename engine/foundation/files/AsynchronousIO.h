// CAsynchronousIO: one positioned read or write on a CFile, and the batch wait for many.
//
// On an overlapped file, Start hands the transfer to the file's transfer thread and returns at
// once; the request is pending until the transfer has ended. On a file that is not overlapped, Start
// only records the request and the transfer happens in Complete. Complete returns when the
// outcome is final, and the destructor completes a request nobody completed, so dropping the
// last reference waits for (or performs) its transfer.
//
// With kRetryResourceShortage in its retry flags, a transfer that fails for a passing shortage of
// memory is tried again: 50 ms after each of the first five failures, 150 ms after each later
// one, at most 20 attempts in all (2.5 s of pauses).
//
// The file must outlive its requests; the buffer must stay valid until the request is complete.
// A request belongs to the thread that started it until it is complete.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/files/File.h"
#include "engine/foundation/files/IOStatus.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Vantor {

class CAsynchronousIO : public CRefCount {
public:
    static constexpr int32_t kRead = 1;
    static constexpr int32_t kWrite = 2; // every kind other than kRead writes

    explicit CAsynchronousIO(CFile& file);
    ~CAsynchronousIO() override;
    CAsynchronousIO(const CAsynchronousIO&) = delete;
    CAsynchronousIO& operator=(const CAsynchronousIO&) = delete;

    // Called once per request. True when the transfer is under way (or, on a file that is not
    // overlapped, recorded), false when it failed at once (the file could not be opened).
    bool Start(int32_t kind, uint32_t retryFlags, uint64_t offset, void* buffer, uint32_t size);
    // Start and Complete in one, the transfer running on this thread.
    CIOStatus Perform(int32_t kind, uint32_t retryFlags, uint64_t offset, void* buffer, uint32_t size);
    void Complete();

    // Pending while an overlapped transfer runs.
    CIOStatus GetError();
    bool IsDone();

private:
    friend void CompleteAsynchronousIOs(const std::vector<CSmartPtr<CAsynchronousIO>>& requests);

    void Record(int32_t kind, uint32_t retryFlags, uint64_t offset, void* buffer, uint32_t size);
    // One transfer with the retries its flags ask for.
    CIOStatus Transfer(int fd);
    // True while an overlapped transfer is running.
    bool IsRunning();
    void WaitUntil(std::chrono::steady_clock::time_point deadline);

    CFile& m_file;
    int32_t m_kind = 0;
    uint32_t m_retryFlags = 0;
    uint64_t m_offset = 0;
    void* m_buffer = nullptr;
    uint32_t m_size = 0;

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_started = false;
    bool m_running = false; // an overlapped transfer is posted and has not ended
    bool m_done = false;
    CIOStatus m_error;
};

// Returns when every request of the vector is complete (null entries are skipped). The running
// transfers are first awaited together for at most max(5, their number) seconds; then each
// request is completed in order, which waits for it however long it takes.
void CompleteAsynchronousIOs(const std::vector<CSmartPtr<CAsynchronousIO>>& requests);

// For tests: while it lives, the pauses between retried attempts call this function instead of
// sleeping.
class CRetryPauseOverride {
public:
    using Pause = void (*)(std::chrono::milliseconds);
    explicit CRetryPauseOverride(Pause pause);
    ~CRetryPauseOverride();
    CRetryPauseOverride(const CRetryPauseOverride&) = delete;
    CRetryPauseOverride& operator=(const CRetryPauseOverride&) = delete;

private:
    Pause m_saved;
};

} // namespace Vantor
