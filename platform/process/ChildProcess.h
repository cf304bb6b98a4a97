// Running a helper program as a child process and waiting for it without blocking the caller's
// stop: the program is named by an absolute path, every argument reaches it unchanged as one argv
// entry (no shell), its standard output is collected and its standard error is the caller's. The
// child is killed (SIGKILL) when the thread that started it ends, also when the whole process is
// killed: start and wait on one thread.
//
// Wait polls at a fixed interval; between polls it asks the caller whether to go on, and a "no"
// kills the child (SIGKILL) and reaps it before returning.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Platform {

struct SChildOutcome {
    bool started = false;  // the program could be started
    bool stopped = false;  // killed because the caller asked to stop
    bool exited = false;   // ended by exit (exitStatus holds the 8-bit status)
    int exitStatus = -1;
    int signal = 0;        // the signal that ended it, 0 when it exited
    int startError = 0;    // errno of a failed start
    std::string output;    // its standard output (at most the last kMaxOutput bytes)
};

class CChildProcess {
public:
    static constexpr size_t kMaxOutput = 64 * 1024;

    CChildProcess() = default;
    // A child still running is killed and reaped.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program (absolute path) with argv (argv[0] included); 0 or an errno.
    int Start(const std::filesystem::path& program, const std::vector<std::string>& argv);
    // Waits until the child ends, asking keepGoing (may be empty) every interval.
    SChildOutcome Wait(const std::function<bool()>& keepGoing, std::chrono::milliseconds interval);

    pid_t GetPid() const { return m_pid; }

private:
    void ReadAvailable(std::string& output);
    void Kill();

    pid_t m_pid = -1;
    int m_output = -1; // the read end of the child's standard output
};

} // namespace Platform
