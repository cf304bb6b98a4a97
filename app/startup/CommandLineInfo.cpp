#include "app/startup/CommandLineInfo.h"

#include "engine/bitmapio/quicktime/MovieChildCommand.h"

#include <algorithm>
#include <limits>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The leading integer as the C library's atoi reads it, kept within the 32-bit range.
int32_t ReadInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

bool IsMovieChildCommandLine(std::span<const std::string> args)
{
    return args.size() >= 2 && EqualsNoCase(args[1], Vantor::kMovieChildSwitch);
}

bool IsCrashReportCommandLine(std::span<const std::string> args)
{
    return args.size() == 3 && EqualsNoCase(args[1], kCrashReportSwitch);
}

void CCommandLineInfo::ParseParam(std::string_view param, bool isSwitch, bool isLast)
{
    if (isSwitch) {
        if (EqualsNoCase(param, "pt")) shellCommand = FilePrintTo;
        else if (EqualsNoCase(param, "p")) shellCommand = FilePrint;
        else if (EqualsNoCase(param, "Unregister") || EqualsNoCase(param, "Unregserver")) shellCommand = AppUnregister;
        else if (EqualsNoCase(param, "Register") || EqualsNoCase(param, "Regserver")) shellCommand = AppRegister;
        else if (EqualsNoCase(param, "dde")) shellCommand = FileDDE;
        else if (EqualsNoCase(param, "Embedding")) runEmbedded = true;
        else if (EqualsNoCase(param, "Automation")) runAutomated = true;
    } else if (fileName.empty()) {
        fileName = param;
    } else if (shellCommand == FilePrintTo && printerName.empty()) {
        printerName = param;
    }
    ParseLast(isLast);
}

void CCommandLineInfo::ParseLast(bool isLast)
{
    if (!isLast) return;
    if (shellCommand == FileNew && !fileName.empty()) shellCommand = FileOpen;
    showSplash = !runEmbedded && !runAutomated;
}

CStandardCommandLineInfo::CStandardCommandLineInfo(SharpeningFunction sharpening,
                                                   const Vantor::BitmapIOInternal::CBitmapIOLibraryRegistry* registry)
    : saveArguments(registry), m_sharpening(std::move(sharpening))
{
}

bool CStandardCommandLineInfo::KeepName(std::string_view name)
{
    if (name.size() <= kMaxNameLength) return true;
    errors.AddErrorFormatted(kMessageNameTooLong, name, static_cast<uint32_t>(kMaxNameLength + 1));
    return false;
}

bool CStandardCommandLineInfo::ParseParam(std::string_view param, bool isSwitch)
{
    if (!isSwitch) {
        const int index = m_namesSeen < 2 ? m_namesSeen++ : 2;
        if (index == 0) {
            if (KeepName(param)) inputFileName = param;
        } else if (index == 1) {
            if (KeepName(param)) saveArguments.SetOutputFileName(std::string(param));
            if (runMode != 6) runMode = 3;
        }
        return false;
    }
    if (EqualsNoCase(param, "verbose") || EqualsNoCase(param, "v")) {
        verbose = true;
        return true;
    }
    if (StartsWithNoCase(param, "s:")) {
        if (m_sharpening) m_sharpening(ReadInteger(param.substr(2)));
        return true;
    }
    if (!Vantor::CStandardBitmapFileSaveArguments::CheckOption(param, errors)) return true;
    if (!saveArguments.ParseOption(param)) return true;
    if (EqualsNoCase(param, "Unregister") || EqualsNoCase(param, "Unregserver")) {
        unregister = true;
        return false;
    }
    if (EqualsNoCase(param, "RegServer")) {
        regServer = true;
        return false;
    }
    if (EqualsNoCase(param, "CleanUpFiles")) {
        cleanUpFiles = true;
        return false;
    }
    if (EqualsNoCase(param, "help") || EqualsNoCase(param, "?")) {
        help = true;
        return true;
    }
    // "-h" and "--help" (whose switch is "-help").
    if (EqualsNoCase(param, "h") || EqualsNoCase(param, "-help")) {
        usage = true;
        return true;
    }
    return false;
}

void CMyCommandLineInfo::ParseParam(std::string_view param, bool isSwitch, bool isLast)
{
    if (CStandardCommandLineInfo::ParseParam(param, isSwitch)) {
        // A consumed last switch ("pano.xqv -v") must still let the named document open.
        ParseLast(isLast);
        return;
    }
    CCommandLineInfo::ParseParam(param, isSwitch, isLast);
    if (runEmbedded || runAutomated) runMode = 4;
    if (unregister || regServer || cleanUpFiles) runMode = 0;
}

void ParseCommandLine(std::span<const std::string> args, CMyCommandLineInfo& info)
{
    // The movie child's values are its own, neither names nor switches (SelectRunMode picks its mode).
    if (IsMovieChildCommandLine(args) || IsCrashReportCommandLine(args)) return;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool isSwitch = !arg.empty() && arg.front() == '-';
        info.ParseParam(isSwitch ? arg.substr(1) : arg, isSwitch, i + 1 == args.size());
    }
}
