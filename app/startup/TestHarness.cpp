#include "app/startup/TestHarness.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

using Vantor::CError;
using Vantor::CSmartPtr;

namespace fs = std::filesystem;

static_assert(sizeof(QuilvantCommandLineRecord) == QUILVANT_COMMAND_LINE_RECORD_SIZE);
static_assert(offsetof(QuilvantCommandLineRecord, inputFileName) == 8);
static_assert(offsetof(QuilvantCommandLineRecord, saveOptions) == 520);
static_assert(offsetof(QuilvantCommandLineRecord, runMode) == 1232);
static_assert(offsetof(QuilvantCommandLineRecord, verbose) == 1237);
static_assert(offsetof(QuilvantCommandLineRecord, unregister) == 1240);
static_assert(offsetof(QuilvantSaveOptionsRecord, outputFileName) == 8);
static_assert(offsetof(QuilvantSaveOptionsRecord, formatName) == 520);
static_assert(offsetof(QuilvantSaveOptionsRecord, compressionName) == 552);
static_assert(offsetof(QuilvantSaveOptionsRecord, depthGiven) == 568);
static_assert(offsetof(QuilvantSaveOptionsRecord, colourType) == 572);
static_assert(offsetof(QuilvantSaveOptionsRecord, sixteenBits) == 576);
static_assert(offsetof(QuilvantSaveOptionsRecord, alpha) == 577);
static_assert(offsetof(QuilvantSaveOptionsRecord, allMetadata) == 580);
static_assert(offsetof(QuilvantSaveOptionsRecord, qualityGiven) == 584);
static_assert(offsetof(QuilvantSaveOptionsRecord, quality) == 588);
static_assert(offsetof(QuilvantSaveOptionsRecord, dithering) == 592);
static_assert(offsetof(QuilvantSaveOptionsRecord, movieOptions) == 600);
static_assert(offsetof(QuilvantSaveOptionsRecord, movieSourceWidthGiven) == 704);
static_assert(sizeof(QuilvantSaveOptionsRecord) == 712);

namespace {

// The pixel kinds a depth option can give (kinds 1, 2, 4, 8 and 16).
bool IsColourType(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 16;
}

template <size_t N>
void CopyField(char (&field)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

template <size_t N>
bool ReadField(const char (&field)[N], std::string& text)
{
    const void* end = std::memchr(field, '\0', N);
    if (!end) return false;
    text.assign(field, static_cast<const char*>(end));
    return true;
}

class CHarnessLog : public Vantor::ILog {
public:
    CHarnessLog(void* library, QuilvantTestHarness* harness, const QuilvantTestHarnessFunctions* functions)
        : m_library(library), m_harness(harness), m_functions(functions)
    {
    }
    ~CHarnessLog() override
    {
        m_functions->release(m_harness);
        dlclose(m_library);
    }

    bool IsEnabled() override { return true; }
    void Write(int32_t, const char* text) override { m_functions->log_text(m_harness, text ? text : ""); }

private:
    void* m_library;
    QuilvantTestHarness* m_harness;
    const QuilvantTestHarnessFunctions* m_functions;
};

} // namespace

void FillCommandLineRecord(const CStandardCommandLineInfo& commandLine, QuilvantCommandLineRecord& record)
{
    record = {};
    CopyField(record.inputFileName, commandLine.inputFileName);
    const Vantor::CStandardBitmapFileSaveArguments& save = commandLine.saveArguments;
    QuilvantSaveOptionsRecord& options = record.saveOptions;
    CopyField(options.outputFileName, save.GetOutputFileName());
    CopyField(options.formatName, save.GetFormatName());
    CopyField(options.compressionName, save.GetCompressionName());
    options.depthGiven = save.depthGiven;
    options.colourType = save.colourType;
    options.sixteenBits = save.sixteenBits;
    options.alpha = save.alpha;
    options.allMetadata = save.allMetadata;
    options.qualityGiven = save.qualityGiven;
    options.quality = save.quality;
    options.dithering = save.dithering;
    options.movieSourceWidthGiven = save.movieSourceWidthGiven;
    record.runMode = commandLine.runMode;
    record.help = commandLine.help;
    record.verbose = commandLine.verbose;
    record.regServer = commandLine.regServer;
    record.cleanUpFiles = commandLine.cleanUpFiles;
    record.unregister = commandLine.unregister;
}

bool TakeCommandLineRecord(const QuilvantCommandLineRecord& record, CStandardCommandLineInfo& commandLine)
{
    const QuilvantSaveOptionsRecord& options = record.saveOptions;
    std::string input, output, format, compression;
    if (!ReadField(record.inputFileName, input) || !ReadField(options.outputFileName, output) ||
        !ReadField(options.formatName, format) || !ReadField(options.compressionName, compression))
        return false;

    commandLine.inputFileName = input;
    Vantor::CStandardBitmapFileSaveArguments& save = commandLine.saveArguments;
    const std::string givenFormat = save.GetFormatName();
    // A new output name chooses the format by its extension, unless the harness named one.
    if (output != save.GetOutputFileName()) save.SetOutputFileName(output);
    if (!EqualsNoCase(format, givenFormat)) save.SetFormat(format);
    if (compression != save.GetCompressionName()) save.ParseOption("cm:" + compression);
    save.depthGiven = options.depthGiven != 0 && IsColourType(options.colourType);
    if (save.depthGiven) {
        save.colourType = options.colourType;
        save.sixteenBits = options.sixteenBits != 0;
        save.alpha = options.alpha != 0;
    }
    save.allMetadata = options.allMetadata == 0 ? 0 : -1;
    save.qualityGiven = options.qualityGiven != 0;
    save.quality = std::clamp(options.quality, 1, 255);
    save.dithering = std::clamp(options.dithering, 0, 2);
    commandLine.verbose = record.verbose != 0;
    return true;
}

CSmartPtr<Vantor::ILog> CreateTestHarness(const fs::path& programFolder, std::span<const std::string> args,
                                          CStandardCommandLineInfo& commandLine, CError& report)
{
    const fs::path path = programFolder / kTestHarnessRelativePath;
    std::error_code error;
    if (!fs::exists(path, error)) return nullptr;

    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        report.AddWarningFormatted(kMessageHarnessNotLoaded, path.string(), reason ? reason : "");
        return nullptr;
    }
    const auto create =
        reinterpret_cast<QuilvantCreateTestHarnessFunction>(dlsym(library, QUILVANT_TEST_HARNESS_ENTRY));
    QuilvantTestHarness* harness = nullptr;
    const QuilvantTestHarnessFunctions* functions = nullptr;
    if (!create || create(QUILVANT_TEST_HARNESS_VERSION, &harness, &functions) < 0 || !functions ||
        functions->version != QUILVANT_TEST_HARNESS_VERSION || functions->size < sizeof(QuilvantTestHarnessFunctions) ||
        !functions->log_text || !functions->initialize || !functions->release) {
        report.AddWarningFormatted(kMessageHarnessUnusable, path.string());
        if (harness && functions && functions->release) functions->release(harness);
        // An object that cannot be ended keeps its library loaded.
        if (!harness || (functions && functions->release)) dlclose(library);
        return nullptr;
    }
    // From here the log ends the harness and unloads the library.
    CSmartPtr<Vantor::ILog> log = Vantor::MakeCounted<CHarnessLog>(library, harness, functions);

    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    QuilvantCommandLineRecord record;
    FillCommandLineRecord(commandLine, record);
    if (functions->initialize(harness, int32_t(args.size()), argv.data(), &record, sizeof record) < 0)
        return nullptr;
    if (!TakeCommandLineRecord(record, commandLine)) {
        report.AddWarningFormatted(kMessageHarnessUnusable, path.string());
        return nullptr;
    }
    return log;
}
