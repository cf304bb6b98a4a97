/* The C interface between the program and an outside test harness (the "-test" run).
 *
 * The harness is a shared library at a fixed place under the program's folder
 * (kTestHarnessRelativePath in TestHarness.h). It exports one function,
 * QuilvantCreateTestHarness, which the program calls with the interface version it speaks; a
 * harness that does not speak that version answers a negative result and nothing else happens.
 * Otherwise it hands back its object and its table of functions, whose first fields repeat the
 * version and the table's size.
 *
 * initialize receives the program's arguments and the command-line record, which it may change;
 * a negative result refuses the run. log_text receives every log text of the run, on the thread
 * that runs it; its result is ignored. release ends the object; nothing is called after it.
 *
 * The record has a fixed layout of 1248 bytes: names and texts zero-terminated inside their
 * fields, numbers little-endian. The program checks everything it takes back from it. */
#ifndef QUILVANT_TEST_HARNESS_INTERFACE_H
#define QUILVANT_TEST_HARNESS_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUILVANT_TEST_HARNESS_VERSION 1u
#define QUILVANT_TEST_HARNESS_ENTRY "QuilvantCreateTestHarness"
#define QUILVANT_COMMAND_LINE_RECORD_SIZE 1248u

typedef struct QuilvantSaveOptionsRecord {
    uint8_t reserved0[8];
    char outputFileName[512];
    char formatName[32];
    char compressionName[16];
    uint8_t depthGiven;
    uint8_t padding0[3];
    int32_t colourType;
    uint8_t sixteenBits;
    uint8_t alpha;
    uint8_t padding1[2];
    int32_t allMetadata;
    uint8_t qualityGiven;
    uint8_t padding2[3];
    int32_t quality;
    int32_t dithering;
    uint8_t reserved1[4];
    uint8_t movieOptions[104]; /* not carried: the movie export is not part of this build */
    uint8_t movieSourceWidthGiven;
    uint8_t padding3[7];
} QuilvantSaveOptionsRecord;

typedef struct QuilvantCommandLineRecord {
    uint8_t reserved0[8];
    char inputFileName[512];
    QuilvantSaveOptionsRecord saveOptions;
    int32_t runMode;
    uint8_t help;
    uint8_t verbose;
    uint8_t regServer;
    uint8_t cleanUpFiles;
    uint8_t unregister;
    uint8_t reserved1[2];
    uint8_t padding[5];
} QuilvantCommandLineRecord;

typedef struct QuilvantTestHarness QuilvantTestHarness;

typedef struct QuilvantTestHarnessFunctions {
    uint32_t version;
    uint32_t size; /* sizeof(QuilvantTestHarnessFunctions) */
    int32_t (*log_text)(QuilvantTestHarness* harness, const char* text);
    int32_t (*initialize)(QuilvantTestHarness* harness, int32_t argc, const char* const* argv,
                          QuilvantCommandLineRecord* record, uint32_t recordSize);
    void (*release)(QuilvantTestHarness* harness);
} QuilvantTestHarnessFunctions;

typedef int32_t (*QuilvantCreateTestHarnessFunction)(uint32_t version, QuilvantTestHarness** harness,
                                                     const QuilvantTestHarnessFunctions** functions);

#ifdef __cplusplus
}
#endif

#endif
