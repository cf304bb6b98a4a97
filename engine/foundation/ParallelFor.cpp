/*
 * Runs a loop body on the calling thread and some helpers, which draw item numbers from one shared
 * counter until it reaches the count or a body throws. The worker count is worked out on first use
 * and kept in an atomic, where 0 means it must be worked out again.
 */
#include "engine/foundation/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace Vantor {

namespace {

constexpr size_t kMostWorkers = 256;

std::atomic<size_t> g_workers{0}; // 0: not chosen yet

size_t DefaultWorkerCount()
{
    if (const char* named = std::getenv("QUILVANT_WORKER_THREADS"); named && *named) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(named, &end, 10);
        // The whole text must be a number in range; "8x", "0" and "300" fall back to the hardware
        // count.
        if (*end == '\0' && value >= 1 && value <= kMostWorkers) return value;
    }
    // hardware_concurrency may answer 0 when it cannot tell; the clamp makes that 1.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
}

} // namespace

size_t GetWorkerCount()
{
    size_t workers = g_workers.load(std::memory_order_relaxed);
    if (workers == 0) {
        workers = DefaultWorkerCount();
        g_workers.store(workers, std::memory_order_relaxed);
    }
    return workers;
}

void SetWorkerCount(size_t workers) { g_workers.store(std::min(workers, kMostWorkers), std::memory_order_relaxed); }

size_t ParallelThreadCount(size_t count) { return std::min(GetWorkerCount(), count); }

void ParallelFor(size_t count, const std::function<void(size_t item, size_t worker)>& body)
{
    const size_t threads = ParallelThreadCount(count);
    if (threads <= 1) {
        for (size_t item = 0; item < count; ++item) body(item, 0);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&](size_t worker) {
        try {
            // The failure flag is tested before a number is drawn; fetch_add gives each number to
            // one thread.
            for (size_t item; !failed.load(std::memory_order_relaxed) && (item = next.fetch_add(1)) < count;)
                body(item, worker);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed.store(true);
        }
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (size_t worker = 1; worker < threads; ++worker) {
        try {
            helpers.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those running share the items
        }
    }
    work(0);
    // Joining must come before the unlocked read of failure below, and before the locals the
    // helpers use by reference go away.
    helpers.clear(); // joins
    if (failure) std::rethrow_exception(failure);
}

} // namespace Vantor
