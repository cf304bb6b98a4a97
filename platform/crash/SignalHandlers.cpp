// Fatal-signal handlers. Everything the handler needs is prepared at installation: it only uses
// async-signal-safe calls (open, write, read, backtrace_symbols_fd) and then lets the signal end
// the process with its default action.
#include "platform/crash/CrashHandler.h"

#include "platform/xdg/XdgFolders.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char g_folder[4096];
std::atomic<bool> g_inHandler{false};

void Write(int fd, const char* text) { (void)!::write(fd, text, std::strlen(text)); }

// Decimal text of a number into buf (async-signal-safe).
const char* Decimal(long value, char* buf, size_t size)
{
    char* p = buf + size - 1;
    *p = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && p > buf + 1);
    if (negative) *--p = '-';
    return p;
}

void CopyFile(int fd, const char* path)
{
    int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) (void)!::write(fd, buf, static_cast<size_t>(n));
    ::close(in);
}

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    if (!g_inHandler.exchange(true) && g_folder[0]) {
        char path[sizeof g_folder + 64];
        char num[32];
        std::strcpy(path, g_folder);
        std::strcat(path, "/DMP-");
        std::strcat(path, Decimal(::getpid(), num, sizeof num));
        std::strcat(path, "-signal.txt");
        int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            Write(fd, "activity: Unhandled Exception\nsignal: ");
            Write(fd, Decimal(sig, num, sizeof num));
            Write(fd, " (");
            Write(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
            Write(fd, ")\naddress: ");
            Write(fd, Decimal(static_cast<long>(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr)), num, sizeof num));
            Write(fd, "\n\nbacktrace:\n");
            void* frames[64];
            int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            Write(fd, "\nthreads:\n");
            if (DIR* dir = ::opendir("/proc/self/task")) { // opendir allocates; acceptable on the way out
                while (dirent* e = ::readdir(dir)) {
                    if (e->d_name[0] == '.') continue;
                    Write(fd, e->d_name);
                    Write(fd, "\n");
                }
                ::closedir(dir);
            }
            Write(fd, "\nmodules:\n");
            CopyFile(fd, "/proc/self/maps");
            ::close(fd);
        }
    }
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void PrepareThreadForCrashes()
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps its own alternate stack per thread and frees it at thread exit.
#else
    // The stack is restored to the previous one before its memory goes with the thread.
    struct SAltStack {
        std::vector<char> memory;
        stack_t previous{};
        SAltStack() : memory(1 << 16)
        {
            stack_t ss{};
            ss.ss_sp = memory.data();
            ss.ss_size = memory.size();
            ::sigaltstack(&ss, &previous);
        }
        ~SAltStack() { ::sigaltstack(&previous, nullptr); }
    };
    thread_local SAltStack altStack;
    (void)altStack;
#endif
}

void InstallCrashSignalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string folder = GetCrashRecordFolder().string();
        EnsurePrivateFolder(folder);
        std::strncpy(g_folder, folder.c_str(), sizeof g_folder - 1);

        PrepareThreadForCrashes();
        struct sigaction sa{};
        sa.sa_sigaction = OnFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
        // backtrace loads libgcc on first use, which must not happen inside the handler.
        void* warm[1];
        ::backtrace(warm, 1);
    });
}

} // namespace Platform
