/*
 * Turns an exception caught at the edge of guarded work into a report, and ends the process when
 * errors keep coming in quick succession. The settings and the error count sit in one locked
 * state, while the shutdown mark, the running-report count and the record number are atomics.
 * HandleUnrecoverableError copies what it needs under the lock and works on the copies after
 * releasing it. Without a reporter set, it writes a record file and, if the process is about to
 * end, starts the reporter program on it.
 */
#include "platform/crash/CrashHandler.h"

#include "platform/crash/CrashRecordFile.h"
#include "platform/xdg/XdgFolders.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <cstring>
#include <typeinfo>
#include <unistd.h>

#include <cxxabi.h>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// The lock guards the other fields. lastReportEnd has a meaning only while haveLastEnd is true.
struct SState {
    std::mutex lock;
    CrashReporter reporter;
    std::function<void()> notice;
    std::filesystem::path folder;
    int handled = 0;
    bool haveLastEnd = false;
    Clock::time_point lastReportEnd;
};

// Built on first use, so calls made during the static initialisation of other files find it ready.
SState& State()
{
    static SState s;
    return s;
}

std::atomic<bool> g_shutdown{false};
std::atomic<int> g_inProgress{0};
std::atomic<unsigned> g_recordSerial{0};

// Needs a live exception, as in a catch block or a terminate handler; otherwise the result is "no
// exception". Otherwise it gives the demangled type name, followed by the what() text if the type
// derives from std::exception.
std::string CurrentExceptionDescription()
{
    std::exception_ptr current = std::current_exception();
    if (!current) return "no exception";
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string name = type ? type->name() : "unknown";
    if (type) {
        int status = 0;
        if (char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status)) {
            name = demangled;
            // __cxa_demangle allocates its result with malloc, so the caller has to free it.
            std::free(demangled);
        }
    }
    try {
        // Rethrowing is how the pointer's object is reached: an exception_ptr gives no direct
        // access to it.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return name + ": " + e.what();
    } catch (...) {
        return name;
    }
}

} // namespace

CrashReporter SetCrashReporter(CrashReporter reporter)
{
    std::lock_guard<std::mutex> lock(State().lock);
    // After the swap the parameter holds the previous reporter, which is what gets returned.
    std::swap(State().reporter, reporter);
    return reporter;
}

void SetCrashRecordFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(State().lock);
    State().folder = folder;
}

std::filesystem::path GetCrashRecordFolder()
{
    std::lock_guard<std::mutex> lock(State().lock);
    return State().folder.empty() ? UserDataFolder() / "BugReports" : State().folder;
}

void SetUnrecoverableNotice(std::function<void()> notice)
{
    std::lock_guard<std::mutex> lock(State().lock);
    State().notice = std::move(notice);
}

void HandleUnrecoverableError(const char* activity)
{
    HandleUnrecoverableError(SCrashInfo{activity ? activity : "", CurrentExceptionDescription()});
}

void HandleUnrecoverableError(const SCrashInfo& info)
{
    if (g_shutdown.load()) return;
    CrashReporter reporter;
    std::function<void()> notice;
    bool giveUp = false;
    {
        SState& s = State();
        std::lock_guard<std::mutex> lock(s.lock);
        ++s.handled;
        // The count includes this error. With reports finished at 0 s and 1 s, a third error at 4
        // s is 3 s after the last one and stops the program; at 7 s it would be reported as usual.
        giveUp = s.handled >= 3 && s.haveLastEnd && Clock::now() - s.lastReportEnd < std::chrono::milliseconds(5000);
        reporter = s.reporter;
        notice = s.notice;
    }
    if (giveUp) {
        std::fprintf(stderr, "%s\n", kUnrecoverableText);
        std::fflush(stderr);
        // Runs with the lock released, so the notice may call the setters here, which take the
        // same non-recursive mutex.
        if (notice) notice();
        // _Exit runs no destructors or atexit handlers, which could fail again in a damaged
        // process.
        std::_Exit(kUnrecoverableExitCode);
    }
    ++g_inProgress;
    if (reporter) {
        reporter(info);
    } else {
        // GetCrashRecordFolder takes the state lock itself, so holding it here would deadlock.
        const std::filesystem::path record = WriteCrashRecord(GetCrashRecordFolder(), info);
        if (info.processEnds && !record.empty()) StartCrashReporterProcess(record);
    }
    {
        std::lock_guard<std::mutex> lock(State().lock);
        // Taken after the report, so the time spent writing it does not use up the 5000 ms.
        State().lastReportEnd = Clock::now();
        State().haveLastEnd = true;
    }
    --g_inProgress;
}

void BeginCrashHandlerShutdown() { g_shutdown = true; }

int CrashReportsInProgress() { return g_inProgress.load(); }

void ResetCrashHandlerState()
{
    std::lock_guard<std::mutex> lock(State().lock);
    State().handled = 0;
    State().haveLastEnd = false;
    g_shutdown = false;
}

bool PrepareCrashRecordFolder(const std::filesystem::path& folder)
{
    return EnsurePrivateFolder(folder) && IsOwnPrivateFolder(folder);
}

std::filesystem::path WriteCrashRecord(const std::filesystem::path& folder, const SCrashInfo& info)
{
    if (!PrepareCrashRecordFolder(folder)) return {};
    const std::string stem = "DMP-" + std::to_string(::getpid()) + "-" + std::to_string(++g_recordSerial);
    // Beyond folder and stem the name needs at most 9 bytes: "/", "-99", ".txt" and the
    // terminator. CreateFile asks for up to 10, and 16 covers that.
    std::string path(folder.string().size() + stem.size() + 16, '\0');
    const int fd = CrashRecord::CreateFile(folder.c_str(), stem.c_str(), path.data(), path.size());
    if (fd < 0) return {};
    path.resize(std::strlen(path.c_str()));
    // Each field of a record is one line, so a line break in the text would look like a new field:
    // "a\nb" becomes "a b".
    const auto oneLine = [](std::string text) {
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        return text;
    };
    const std::string head = "activity: " + oneLine(info.activity) + "\nexceptionCode: UNKNOWN\nexception: " +
                             oneLine(info.description) + "\nip: 0x0\n";
    bool written = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    CrashRecord::WriteUserInterface(fd);
    CrashRecord::WriteModules(fd);
    // close stands first so that it runs even when the write above has failed.
    written = ::close(fd) == 0 && written;
    return written ? std::filesystem::path(path) : std::filesystem::path();
}

void ReportUnhandledExceptionAndAbort() noexcept
{
    // The true is processEnds, which makes the default path start the reporter program on the
    // record.
    HandleUnrecoverableError(SCrashInfo{"Unhandled Exception", CurrentExceptionDescription(), true});
    std::signal(SIGABRT, SIG_DFL); // the abort below is not reported again
    std::abort();
}

} // namespace Platform
