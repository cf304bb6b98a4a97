/*
 * Builds crash record files piece by piece and starts the reporter program on them, both from
 * ordinary code and from a fatal-signal handler. The signal path can neither allocate nor lock, so
 * SetCrashReporterProgram lays out the argument vector in static arrays ahead of time.
 * StartReporterFromSignal then just fills in the record's path and forks.
 * StartCrashReporterProcess, for ordinary code, copies the arguments under a lock and spawns from
 * the copy.
 */
#include "platform/crash/CrashRecordFile.h"

#include "platform/crash/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Platform {

namespace {

std::atomic<bool> g_userInterface{false};

// The reporter's argument vector, built when it is set: the arguments, a slot for the record, null.
constexpr size_t kMaxArguments = 15;
// Larger than the path buffer of the fatal-signal handler, which is 4096 + 64 = 4160 bytes.
constexpr size_t kRecordSize = 4200;
std::mutex g_reporterLock;
std::vector<std::string> g_reporterArguments;
// Points into the strings of g_reporterArguments and to g_record, so those strings must not change
// while g_haveReporter is true. The two extra slots are for the record and the closing null.
char* g_argv[kMaxArguments + 2];
char g_record[kRecordSize];
std::atomic<bool> g_haveReporter{false};

// Fills buf from its end backwards and returns a pointer to the first character, somewhere inside
// buf. For -42 it stores '2', '4' and then '-'.
char* Decimal(long value, char* buf, size_t size)
{
    char* p = buf + size - 1;
    *p = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long, whose positive value does
    // not fit in a long.
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--p = static_cast<char>('0' + v % 10);
        // The loop tests v after storing a digit, so zero gives "0". It stops one place short of
        // the start to leave room for the sign.
        v /= 10;
    } while (v && p > buf + 1);
    if (negative) *--p = '-';
    return p;
}

} // namespace

namespace CrashRecord {

int CreateFile(const char* folder, const char* stem, char* path, size_t size)
{
    for (long n = 1; n < 100; ++n) {
        char num[24];
        const char* suffix = n == 1 ? "" : Decimal(n, num, sizeof num);
        // The 8 covers "/", "-", ".txt" and the terminator, which take 7 bytes, with one to spare.
        if (std::strlen(folder) + std::strlen(stem) + std::strlen(suffix) + 8 > size) return -1;
        std::strcpy(path, folder);
        std::strcat(path, "/");
        std::strcat(path, stem);
        if (*suffix) {
            std::strcat(path, "-");
            std::strcat(path, suffix);
        }
        std::strcat(path, ".txt");
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A taken name, even a dangling link, gives EEXIST and leads to the next suffix. Other
        // errors, such as a missing folder, would recur for each name, so they end the search at
        // once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void AppendDecimal(char* text, size_t size, long value)
{
    char num[24];
    const char* digits = Decimal(value, num, sizeof num);
    // Strictly less, to keep a byte for the terminator; digits that do not fit are left out
    // entirely.
    if (std::strlen(text) + std::strlen(digits) < size) std::strcat(text, digits);
}

void Write(int fd, const char* text)
{
    (void)!::write(fd, text, std::strlen(text));
}

void WriteDecimal(int fd, long value)
{
    char num[24];
    Write(fd, Decimal(value, num, sizeof num));
}

void WriteHex(int fd, uintptr_t value)
{
    // Two digits per byte, "0x" and the terminator: 19 bytes for a 64-bit value. 255 comes out as
    // "0xff" and 0 as "0x0".
    char buf[2 + 2 * sizeof value + 1];
    char* p = buf + sizeof buf - 1;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    *--p = 'x';
    *--p = '0';
    Write(fd, p);
}

void WriteUserInterface(int fd)
{
    Write(fd, g_userInterface.load() ? "gui: 1\n" : "gui: 0\n");
}

void WriteModules(int fd)
{
    Write(fd, "\nmodules:\n");
    const int in = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) (void)!::write(fd, buf, static_cast<size_t>(n));
    ::close(in);
}

void StartReporterFromSignal(const char* record)
{
    if (!g_haveReporter.load() || std::strlen(record) >= kRecordSize) return;
    // Filled before the fork, so the child's copy of memory already has the path in the slot
    // g_argv refers to.
    std::strcpy(g_record, record);
    // A raw fork: no fork handlers run in a process that may be in any state.
    const long pid = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid == 0) {
        sigset_t none;
        // The signal mask survives execve, and the signal being handled is normally blocked here;
        // the reporter would inherit that.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(g_argv[0], g_argv, environ);
        ::_exit(127);
    }
}

} // namespace CrashRecord

void SetCrashRecordUserInterface(bool userInterface)
{
    g_userInterface = userInterface;
}

void SetCrashReporterProgram(const std::vector<std::string>& arguments)
{
    std::lock_guard<std::mutex> lock(g_reporterLock);
    // Cleared first, so a signal arriving during the rebuild starts no reporter from half-changed
    // pointers.
    g_haveReporter = false;
    // Arguments after the fifteenth are dropped, as g_argv has no room for them.
    g_reporterArguments.assign(arguments.begin(), arguments.begin() + std::min(arguments.size(), kMaxArguments));
    size_t i = 0;
    for (std::string& argument : g_reporterArguments) g_argv[i++] = argument.data();
    g_argv[i++] = g_record;
    g_argv[i] = nullptr;
    g_haveReporter = !g_reporterArguments.empty();
}

bool StartCrashReporterProcess(const std::filesystem::path& record)
{
    std::vector<std::string> arguments;
    {
        std::lock_guard<std::mutex> lock(g_reporterLock);
        arguments = g_reporterArguments;
    }
    if (arguments.empty()) return false;
    arguments.push_back(record.string());
    std::vector<char*> argv;
    // Pointers are taken after the last push_back, since growth of the vector could move the
    // strings.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

const char* GetExceptionCodeName(int signal, int code)
{
    switch (signal) {
    case SIGSEGV: return "ACCESS_VIOLATION";
    case SIGBUS: return "IN_PAGE_ERROR";
    case SIGTRAP: return "BREAKPOINT";
    // Privileged opcodes and privileged registers share one name; the other SIGILL codes get the
    // general one.
    case SIGILL: return code == ILL_PRVOPC || code == ILL_PRVREG ? "PRIV_INSTRUCTION" : "ILLEGAL_INSTRUCTION";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "INT_OVERFLOW";
        case FPE_FLTDIV: return "FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "FLT_OVERFLOW";
        case FPE_FLTUND: return "FLT_UNDERFLOW";
        case FPE_FLTRES: return "FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "FLT_INVALID_OPERATION";
        case FPE_FLTSUB: return "ARRAY_BOUNDS_EXCEEDED";
        default: return "UNKNOWN";
        }
    default: return "UNKNOWN";
    }
}

} // namespace Platform
