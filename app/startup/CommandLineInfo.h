// The command line, read once at start-up.
//
// ParseCommandLine hands every argument to CMyCommandLineInfo::ParseParam: an argument that begins
// with '-' is a switch (given without the '-'); anything else, including a path that begins with
// '/', is a name. Two parsers share each argument:
//   - CStandardCommandLineInfo, the program's own: its switches, the input and output names and
//     the save options; what it consumes goes no further;
//   - CCommandLineInfo, the desktop's: the document name, the shell command and the
//     embedded/automated flags.
// Afterwards the run mode is 0 (register, unregister, clean up), 4 (embedded or automated), 3 (two
// names) or 2 (the desktop).
//
// A kept name (input or output) of kMaxNameLength + 1 characters or more, or a compression name
// that does not fit its field, is refused: the report receives the message and nothing is cut.
#pragma once

#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/foundation/Error.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t kMaxNameLength = 511;
inline constexpr int32_t kMessageNameTooLong = 10786;

// The desktop's part: what the desktop start-up relies on.
class CCommandLineInfo {
public:
    enum EShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister };

    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(std::string_view param, bool isSwitch, bool isLast);
    // With the last argument: a named document is opened; the splash shows unless embedded or
    // automated.
    void ParseLast(bool isLast);

    EShellCommand shellCommand = FileNew;
    std::string fileName;
    std::string printerName;
    bool runEmbedded = false;
    bool runAutomated = false;
    bool showSplash = true;
};

// The program's part.
class CStandardCommandLineInfo {
public:
    // The "s:" switch hands its strength here (the application applies it); may be empty.
    using SharpeningFunction = std::function<void(int32_t strength)>;

    explicit CStandardCommandLineInfo(SharpeningFunction sharpening = {},
                                      const Vantor::BitmapIOInternal::CBitmapIOLibraryRegistry* registry = nullptr);
    virtual ~CStandardCommandLineInfo() = default;

    // True when the parameter is consumed.
    virtual bool ParseParam(std::string_view param, bool isSwitch);

    std::string inputFileName;
    Vantor::CStandardBitmapFileSaveArguments saveArguments;
    int32_t runMode = 2;
    bool help = false;  // -help, -?: the command-line help page
    bool usage = false; // -h, --help: the usage on the terminal
    bool verbose = false;
    bool regServer = false;
    bool cleanUpFiles = false;
    bool unregister = false;
    // Names refused and options that did not fit.
    Vantor::CError errors;

private:
    bool KeepName(std::string_view name);

    SharpeningFunction m_sharpening;
    int m_namesSeen = 0;
};

class CMyCommandLineInfo : public CCommandLineInfo, public CStandardCommandLineInfo {
public:
    using CStandardCommandLineInfo::CStandardCommandLineInfo;

    // The program's parser first; what it does not consume goes to the desktop's. The last
    // argument completes the desktop's part whichever parser took it.
    void ParseParam(std::string_view param, bool isSwitch, bool isLast) override;
    using CStandardCommandLineInfo::ParseParam;
};

// Parses args[1..] (args[0] is the program) into the record; a movie child's arguments ("-MakeQTVR"
// first) and the crash reporter's are left alone.
void ParseCommandLine(std::span<const std::string> args, CMyCommandLineInfo& info);

// Equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A movie child's command line: "-MakeQTVR" first.
bool IsMovieChildCommandLine(std::span<const std::string> args);

// The crash reporter's command line: "-ReportCrash RECORD" and nothing else (started by the crash
// handler of a run that crashed).
inline constexpr char kCrashReportSwitch[] = "-ReportCrash";
bool IsCrashReportCommandLine(std::span<const std::string> args);
