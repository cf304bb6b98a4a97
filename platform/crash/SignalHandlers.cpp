// Fatal-signal handlers. Everything the handler needs is prepared at installation: it only uses
// async-signal-safe calls (open, write, read, getdents64, backtrace_symbols_fd, a raw fork and
// execve for the reporter) and then lets the signal end the process with its default action.
#include "platform/crash/CrashHandler.h"

#include "platform/crash/CrashRecordFile.h"
#include "platform/sysinfo/Sanitizers.h"
#include "platform/xdg/XdgFolders.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char g_folder[4096];
std::atomic<bool> g_inHandler{false};

using CrashRecord::Write;

uintptr_t InstructionAddress(void* context)
{
#if defined(__x86_64__)
    return context ? static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
    return context ? static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc) : 0;
#else
    (void)context;
    return 0;
#endif
}

// The ids of the process's threads, one a line, read with getdents64 (opendir would allocate).
void WriteThreadIds(int fd)
{
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char buf[4096];
    long n;
    while ((n = ::syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0) {
        for (long offset = 0; offset < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buf + offset);
            if (entry->d_name[0] != '.') {
                Write(fd, entry->d_name);
                Write(fd, "\n");
            }
            offset += entry->d_reclen;
        }
    }
    ::close(dir);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context)
{
    if (!g_inHandler.exchange(true) && g_folder[0]) {
        char path[sizeof g_folder + 64];
        char stem[48] = "DMP-";
        CrashRecord::AppendDecimal(stem, sizeof stem, ::getpid());
        std::strcat(stem, "-signal");
        const int fd = CrashRecord::CreateFile(g_folder, stem, path, sizeof path);
        if (fd >= 0) {
            Write(fd, "activity: Unhandled Exception\nexceptionCode: ");
            Write(fd, GetExceptionCodeName(sig, info ? info->si_code : 0));
            Write(fd, "\nsignal: ");
            CrashRecord::WriteDecimal(fd, sig);
            Write(fd, " (");
            Write(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
            Write(fd, ")\naddress: ");
            CrashRecord::WriteDecimal(fd, static_cast<long>(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr)));
            Write(fd, "\nip: ");
            CrashRecord::WriteHex(fd, InstructionAddress(context));
            Write(fd, "\n");
            CrashRecord::WriteUserInterface(fd);
            Write(fd, "\nbacktrace:\n");
            void* frames[64];
            int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            Write(fd, "\nthreads:\n");
            WriteThreadIds(fd);
            CrashRecord::WriteModules(fd);
            ::close(fd);
            CrashRecord::StartReporterFromSignal(path);
        }
    }
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void PrepareThreadForCrashes()
{
#if defined(QUILVANT_ASAN)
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
        // A folder others may change gets no records.
        const std::string folder = GetCrashRecordFolder().string();
        if (PrepareCrashRecordFolder(folder)) std::strncpy(g_folder, folder.c_str(), sizeof g_folder - 1);

        PrepareThreadForCrashes();
        struct sigaction sa{};
        sa.sa_sigaction = OnFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        // backtrace loads libgcc on first use, which must not happen inside the handler.
        void* warm[1];
        ::backtrace(warm, 1);
        for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    });
}

} // namespace Platform
