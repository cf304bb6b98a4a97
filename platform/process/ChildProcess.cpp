#include "platform/process/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

// waitpid without blocking (or blocking), retried on EINTR; true when the child was reaped.
bool Reap(pid_t pid, int& status, bool block)
{
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno == EINTR) continue;
        return false;
    }
}

} // namespace

CChildProcess::~CChildProcess()
{
    Kill();
    if (m_output >= 0) ::close(m_output);
}

int CChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& argv)
{
    if (m_pid > 0) return EBUSY;
    if (!program.is_absolute() || argv.empty()) return EINVAL;
    int outputFds[2];
    if (::pipe2(outputFds, O_CLOEXEC) != 0) return errno;
    // The child writes its errno here when it cannot exec; the pipe closes empty at exec.
    int startFds[2];
    if (::pipe2(startFds, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(outputFds[0]);
        ::close(outputFds[1]);
        return error;
    }

    std::vector<std::string> copies(argv);
    std::vector<char*> pointers;
    for (std::string& a : copies) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string path = program.string();

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec. A parent that died before the
        // death signal was set leaves the child to another parent: it ends at once.
        int error = 0;
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
        else if (::getppid() != parent) error = ESRCH;
        // dup2 clears close-on-exec on the new descriptor; the pipes' own ends close at exec.
        else if (::dup2(outputFds[1], STDOUT_FILENO) < 0) error = errno;
        else {
            ::execve(path.c_str(), pointers.data(), environ);
            error = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(startFds[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = pid < 0 ? errno : 0;
    ::close(outputFds[1]);
    ::close(startFds[1]);
    int startError = forkError;
    if (pid > 0) {
        int reported = 0;
        ssize_t n;
        while ((n = ::read(startFds[0], &reported, sizeof reported)) < 0 && errno == EINTR) {}
        if (n == ssize_t(sizeof reported)) {
            startError = reported != 0 ? reported : ECHILD;
            int status = 0;
            Reap(pid, status, true);
        }
    }
    ::close(startFds[0]);
    if (startError != 0) {
        ::close(outputFds[0]);
        return startError;
    }
    m_pid = pid;
    m_output = outputFds[0];
    return 0;
}

void CChildProcess::ReadAvailable(std::string& output)
{
    if (m_output < 0) return;
    char buffer[4096];
    for (;;) {
        pollfd p{m_output, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(m_output);
            m_output = -1;
            return;
        }
        output.append(buffer, size_t(n));
        if (output.size() > kMaxOutput) output.erase(0, output.size() - kMaxOutput);
    }
}

void CChildProcess::Kill()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    Reap(m_pid, status, true);
    m_pid = -1;
}

SChildOutcome CChildProcess::Wait(const std::function<bool()>& keepGoing, std::chrono::milliseconds interval)
{
    SChildOutcome outcome;
    if (m_pid <= 0) return outcome;
    outcome.started = true;
    const int timeout = int(std::max<std::chrono::milliseconds::rep>(interval.count(), 1));
    for (;;) {
        if (m_output >= 0) {
            pollfd p{m_output, POLLIN, 0};
            ::poll(&p, 1, timeout);
        } else {
            ::poll(nullptr, 0, timeout);
        }
        ReadAvailable(outcome.output);
        int status = 0;
        if (Reap(m_pid, status, false)) {
            m_pid = -1;
            // What it wrote just before it ended is still in the pipe.
            ReadAvailable(outcome.output);
            if (WIFEXITED(status)) {
                outcome.exited = true;
                outcome.exitStatus = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                outcome.signal = WTERMSIG(status);
            }
            return outcome;
        }
        if (keepGoing && !keepGoing()) {
            Kill();
            outcome.stopped = true;
            outcome.signal = SIGKILL;
            return outcome;
        }
    }
}

} // namespace Platform
