// The thread that runs the overlapped transfers of one CFile, one after the other, in the order
// they were posted. Transfers on one file gain nothing from running side by side (the file system
// serialises writes to one file), but they run beside the thread that started them; different
// files have their own threads and transfer in parallel.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Vantor {

class CFileIOWorker {
public:
    CFileIOWorker() = default;
    // Runs what is still posted, then ends the thread.
    ~CFileIOWorker();
    CFileIOWorker(const CFileIOWorker&) = delete;
    CFileIOWorker& operator=(const CFileIOWorker&) = delete;

    // Queues the job; the thread starts with the first. False when no thread could be started
    // (the job is then not queued).
    bool Post(std::function<void()> job);
    // Returns when every job posted so far has run.
    void Drain();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job was posted, or the end was asked for
    std::condition_variable m_idle; // the queue ran empty
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Vantor
