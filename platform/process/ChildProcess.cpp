#include "platform/process/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;

    std::vector<std::string> copies(argv);
    std::vector<char*> pointers;
    for (std::string& a : copies) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the new descriptor; the pipe's own ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        return error;
    }
    m_pid = pid;
    m_output = pipeFds[0];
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
