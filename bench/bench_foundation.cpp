// Foundation costs on hot paths: smart pointer copies and the worker thread's queue.
#include "engine/foundation/WorkerThread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace Vantor;

namespace {

struct CObject : CRefCount {};

class CCountTask : public CTask {
public:
    explicit CCountTask(std::atomic<int>& n) : CTask("Bench"), m_n(n) {}

protected:
    void DoRun() override { ++m_n; }

private:
    std::atomic<int>& m_n;
};

void SmartPtrCopy(benchmark::State& state)
{
    CSmartPtr<CObject> p(new CObject);
    for (auto _ : state) {
        CSmartPtr<CObject> q(p);
        benchmark::DoNotOptimize(q.Get());
    }
}
BENCHMARK(SmartPtrCopy);

void WorkerThroughput(benchmark::State& state)
{
    CSmartPtr<CWorkerThread> worker(new CWorkerThread);
    CError report;
    StartTaskThread(worker, report);
    std::atomic<int> n{0};
    int queued = 0;
    for (auto _ : state) {
        worker->AddTask(new CCountTask(n));
        ++queued;
    }
    while (n.load() < queued) std::this_thread::yield();
    worker->Stop();
    state.SetItemsProcessed(queued);
}
BENCHMARK(WorkerThroughput);

} // namespace
