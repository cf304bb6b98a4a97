// Fault injection for the file transfers of this module, for tests: while a CFileFaultInjection
// lives, its hook is asked before every read, write and space reservation system call of
// ReadAt, WriteAt and ReserveFileSize, on whatever thread makes it. The hook may fail the call
// with an errno, or shorten it (a short transfer; a limit of 0 makes the call transfer nothing).
// Without an injection nothing is asked. Injections do not nest; the last one ended clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Platform {

enum class EFileOperation { Read, Write, Reserve };

struct SFileFault {
    int error = 0;              // the call fails with this errno (0: it runs)
    size_t limit = SIZE_MAX;    // at most this many bytes are transferred by the call
};

using FileFaultHook = std::function<SFileFault(EFileOperation operation, uint64_t offset, size_t count)>;

class CFileFaultInjection {
public:
    explicit CFileFaultInjection(FileFaultHook hook);
    ~CFileFaultInjection();
    CFileFaultInjection(const CFileFaultInjection&) = delete;
    CFileFaultInjection& operator=(const CFileFaultInjection&) = delete;
};

// The fault for the next call; no fault when nothing is injected.
SFileFault AskFileFault(EFileOperation operation, uint64_t offset, size_t count);

} // namespace Platform
