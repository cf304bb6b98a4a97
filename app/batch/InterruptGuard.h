// CInterruptGuard: while it lives, an interrupt, termination or hang-up signal asks the batch run
// to stop instead of ending the process; a second such signal ends the process as usual. The
// previous handlers come back when it ends. One at a time, on the main thread.
#pragma once

class CInterruptGuard {
public:
    CInterruptGuard();
    ~CInterruptGuard();
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

    // A signal came since the guard was made.
    static bool Requested();
};
