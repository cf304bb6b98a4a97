// Address space reserved without memory behind it, and memory committed and decommitted inside it
// a range at a time (mmap PROT_NONE, mprotect, madvise MADV_DONTNEED).
//
// A reserved range costs no memory and faults on any access. Committing makes it readable and
// writable (pages arrive zero-filled on first touch); decommitting gives the pages back to the
// system and makes the range fault again, so a stale pointer into it is caught at once. Addresses
// and sizes are multiples of the page size. Safe on any thread; nothing here locks.
#pragma once

#include <cstddef>
#include <functional>

namespace Platform {

// The base of a new range of the given size, or null when no address space is left.
void* ReserveAddressSpace(size_t bytes);
// Gives the whole range back (committed parts included).
void ReleaseAddressSpace(void* address, size_t bytes);

// False when the system has no memory to commit (the range stays reserved).
bool CommitMemory(void* address, size_t bytes);
// The content is lost; the range stays reserved.
void DecommitMemory(void* address, size_t bytes);

// For tests: while a CVirtualMemoryFaultInjection lives, its hook is asked before every
// reservation and commit and may fail it (answer true). Injections do not nest.
enum class EVirtualMemoryOperation { Reserve, Commit };
using VirtualMemoryFaultHook = std::function<bool(EVirtualMemoryOperation operation)>;

class CVirtualMemoryFaultInjection {
public:
    explicit CVirtualMemoryFaultInjection(VirtualMemoryFaultHook hook);
    ~CVirtualMemoryFaultInjection();
    CVirtualMemoryFaultInjection(const CVirtualMemoryFaultInjection&) = delete;
    CVirtualMemoryFaultInjection& operator=(const CVirtualMemoryFaultInjection&) = delete;
};

} // namespace Platform
