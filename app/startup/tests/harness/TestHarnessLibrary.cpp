// The test harness of the program's tests. Steered by the environment:
//   QUILVANT_TEST_HARNESS_LOG     a file that receives "initialize <argument count>" and each log
//                                 text of the run as "log <text>", one a line;
//   QUILVANT_TEST_HARNESS_REFUSE  any value: the run is refused;
//   QUILVANT_TEST_HARNESS_FORMAT  written into the record as the output format.
#include "app/startup/TestHarnessInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct QuilvantTestHarness {
    std::FILE* log = nullptr;
};

namespace {

// One harness a process.
QuilvantTestHarness g_harness;

int32_t LogText(QuilvantTestHarness* harness, const char* text)
{
    if (harness->log) {
        std::fprintf(harness->log, "log %s\n", text);
        std::fflush(harness->log);
    }
    return 0;
}

int32_t Initialize(QuilvantTestHarness* harness, int32_t argc, const char* const*, QuilvantCommandLineRecord* record,
                   uint32_t recordSize)
{
    if (recordSize != sizeof(QuilvantCommandLineRecord)) return -1;
    if (const char* path = std::getenv("QUILVANT_TEST_HARNESS_LOG"); path && *path) {
        harness->log = std::fopen(path, "a");
        if (harness->log) std::fprintf(harness->log, "initialize %d\n", static_cast<int>(argc));
    }
    if (const char* refuse = std::getenv("QUILVANT_TEST_HARNESS_REFUSE"); refuse && *refuse) return -1;
    if (const char* format = std::getenv("QUILVANT_TEST_HARNESS_FORMAT"); format && *format) {
        char* field = record->saveOptions.formatName;
        std::strncpy(field, format, sizeof record->saveOptions.formatName - 1);
        field[sizeof record->saveOptions.formatName - 1] = '\0';
    }
    return 0;
}

void Release(QuilvantTestHarness* harness)
{
    if (harness->log) std::fclose(harness->log);
    harness->log = nullptr;
}

const QuilvantTestHarnessFunctions kFunctions = {QUILVANT_TEST_HARNESS_VERSION, sizeof(QuilvantTestHarnessFunctions),
                                                 LogText, Initialize, Release};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
QuilvantCreateTestHarness(uint32_t version, QuilvantTestHarness** harness, const QuilvantTestHarnessFunctions** functions)
{
    if (version != QUILVANT_TEST_HARNESS_VERSION) return -1;
    *harness = &g_harness;
    *functions = &kFunctions;
    return 0;
}
