// Work spread over threads: the items of a loop handed out in order to a few worker threads, the
// calling thread being one of them.
//
// The number of workers is QUILVANT_WORKER_THREADS when it is a number from 1 to 256, else the
// machine's hardware threads; SetWorkerCount overrides it (0 gives the default back). Callers keep
// results identical whatever the count: each item writes only its own outputs, and anything that
// depends on the order of items is done afterwards, in item order, on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace Vantor {

size_t GetWorkerCount();
void SetWorkerCount(size_t workers);

// Runs body(item, worker) for every item in [0, count) on up to min(GetWorkerCount(), count)
// threads; worker is the thread's number, 0 for the calling thread, below the thread count. Items
// go out in increasing order, each to the next free thread. The first exception a body throws is
// rethrown on the calling thread once every thread has stopped; no item starts after it.
void ParallelFor(size_t count, const std::function<void(size_t item, size_t worker)>& body);

// The number of threads ParallelFor would use for that many items.
size_t ParallelThreadCount(size_t count);

} // namespace Vantor
