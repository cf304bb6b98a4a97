/*
 * The signal handler only sets a flag, which the run polls through Requested; the guard's
 * constructor clears the flag before installing the handler.
 */
#include "app/batch/InterruptGuard.h"

#include <csignal>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_requested = 0;
struct sigaction g_previous[std::size(kSignals)];

extern "C" void OnInterrupt(int signal)
{
    if (g_requested) {
        // Asked twice: the usual ending.
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its own handler runs, so the raised one takes effect with
        // the default action once this handler returns.
        std::raise(signal);
        return;
    }
    g_requested = 1;
}

} // namespace

CInterruptGuard::CInterruptGuard()
{
    g_requested = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

CInterruptGuard::~CInterruptGuard()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool CInterruptGuard::Requested()
{
    return g_requested != 0;
}
