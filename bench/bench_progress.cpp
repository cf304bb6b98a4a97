// Cost of a progress report in an inner loop: mostly held back by the throttle, with the
// termination question asked on every call.
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressNotifier.h"

#include <benchmark/benchmark.h>

using namespace Vantor;

namespace {

class CNullHandler final : public IProgressHandler {
public:
    void SetText(const char*) override {}
    void SetProgress(double fraction) override { benchmark::DoNotOptimize(fraction); }
    void OnEnd(CTask*) override {}
};

class CNeverStop final : public ITaskTermination {
public:
    bool IsTerminationRequested() override { return false; }
};

void ProgressPerRow(benchmark::State& state)
{
    CSmartPtr<CNeverStop> termination(new CNeverStop);
    CSmartPtr<CNullHandler> handler(new CNullHandler);
    CProgressNotifier run(termination, handler, "Rows");
    CFractionalProgressNotifier step(&run, 0.25, 0.75);
    constexpr int rows = 100000;
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(step.SetProgress(static_cast<double>(row) / rows));
        if (++row > rows) row = 0;
    }
}
BENCHMARK(ProgressPerRow);

} // namespace
