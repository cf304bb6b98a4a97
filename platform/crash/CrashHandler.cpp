#include "platform/crash/CrashHandler.h"

#include "platform/xdg/XdgFolders.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <typeinfo>
#include <unistd.h>

#include <cxxabi.h>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

struct SState {
    std::mutex lock;
    CrashReporter reporter;
    std::filesystem::path folder;
    int handled = 0;
    bool haveLastEnd = false;
    Clock::time_point lastReportEnd;
};

SState& State()
{
    static SState s;
    return s;
}

std::atomic<bool> g_shutdown{false};
std::atomic<int> g_inProgress{0};
std::atomic<unsigned> g_recordSerial{0};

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
            std::free(demangled);
        }
    }
    try {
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

void HandleUnrecoverableError(const char* activity)
{
    HandleUnrecoverableError(SCrashInfo{activity ? activity : "", CurrentExceptionDescription()});
}

void HandleUnrecoverableError(const SCrashInfo& info)
{
    if (g_shutdown.load()) return;
    CrashReporter reporter;
    {
        SState& s = State();
        std::lock_guard<std::mutex> lock(s.lock);
        ++s.handled;
        if (s.handled >= 3 && s.haveLastEnd && Clock::now() - s.lastReportEnd < std::chrono::milliseconds(5000)) {
            std::fprintf(stderr, "%s\n", kUnrecoverableText);
            std::fflush(stderr);
            std::_Exit(kUnrecoverableExitCode);
        }
        reporter = s.reporter;
    }
    ++g_inProgress;
    if (reporter) reporter(info);
    else WriteCrashRecord(GetCrashRecordFolder(), info);
    {
        std::lock_guard<std::mutex> lock(State().lock);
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

std::filesystem::path WriteCrashRecord(const std::filesystem::path& folder, const SCrashInfo& info)
{
    if (!EnsurePrivateFolder(folder)) return {};
    const auto path = folder / ("DMP-" + std::to_string(::getpid()) + "-" + std::to_string(++g_recordSerial) + ".txt");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "activity: " << info.activity << "\n"
        << "exception: " << info.description << "\n";
    out.close();
    return out ? path : std::filesystem::path();
}

} // namespace Platform
