// CBugReport: what the user tells about a problem (name, e-mail address, problem type,
// description), the crash data when it comes from the crash reporter, and three sections made by
// the program: the application state, the version information of the modules and the system
// information (only when include system information is set), as text (CR LF) or as XML.
//
// Files: the report folder is the per-user folder of the crash records (0700). With the user's
// "OptOut" value SaveUnsentBugReport not 0 (keep unsent), the crash record is copied there as
// <name>.dmp when crash data is set, the XML is written there as <name>.xml after a failed send,
// and both are deleted after a successful one. <name> is "BUG" + local time "%Y%m%d%H%M%S" +
// "-<pid>-<n>", so that two reports never share a name; files are created 0600 without following
// links.
//
// Send mails the header text with the XML and the crash record as attachments through the import
// service (ImportService.h): "suggestion" (any case) to the suggestion mailbox, crash reports to
// the crash mailbox, else to the bug-report mailbox (ServiceSettings.h).
#pragma once

#include "app/services/ScreenFacts.h"
#include "engine/foundation/Error.h"

#include <ctime>
#include <filesystem>
#include <string>

inline constexpr char kSaveUnsentBugReportName[] = "SaveUnsentBugReport";
inline constexpr char kSendBugReportName[] = "SendBugReport";
inline constexpr char kCrashProblemType[] = "Bug";
inline constexpr char kSuggestionProblemType[] = "suggestion";

struct SBugReportSections {
    std::string stateText, stateXml;
    std::string versionText, versionXml;
    std::string systemText, systemXml;
};

// The running program's sections: the engine application's state, the loaded modules and the
// system with the given screen.
SBugReportSections CollectBugReportSections(const SScreenFacts& screen);

class CBugReport {
public:
    // Reads keep unsent and takes the time stamp of the names (now, local time).
    explicit CBugReport(SBugReportSections sections, std::time_t now = std::time(nullptr));

    // Typed by the user (or preset by the creator).
    std::string fullName;
    std::string email;
    std::string problemType;
    std::string description;
    bool includeSystemInformation = true;

    // Problem type "Bug"; has crash data when the exception name is not empty; with keep unsent the
    // dump is copied into the report folder (the copy then replaces it, the original is deleted).
    void SetCrashData(const std::string& activity, const std::string& dumpPath, const std::string& exceptionName,
                      const void* address);

    std::string GetText(bool headerOnly) const;
    // rootName null: the elements only, without declaration and root.
    std::string GetXml(const char* rootName) const;
    bool SaveUnsent() const;
    void DeleteFiles() const;
    // True when the transport added no error.
    bool Send(Vantor::CError& error) const;

    bool KeepsUnsent() const { return m_keepUnsent; }
    bool HasCrashData() const { return m_hasCrashData; }
    const std::string& GetDumpPath() const { return m_dumpPath; }
    const std::string& GetXmlFileName() const { return m_xmlFileName; }
    const std::string& GetDumpFileName() const { return m_dumpFileName; }
    const std::filesystem::path& GetReportFolder() const { return m_folder; }
    // Recipient for the current problem type and crash data.
    std::string GetRecipient() const;

private:
    bool m_keepUnsent = false;
    bool m_hasCrashData = false;
    std::string m_activity;
    std::string m_exceptionCode;
    std::string m_ip;
    std::string m_xmlFileName;
    std::filesystem::path m_folder;
    std::string m_dumpFileName;
    std::string m_dumpPath;
    SBugReportSections m_sections;
};

// Writes the bytes to a new file of mode 0600 (an existing file or link of that name is removed
// first, never followed); false on any failure.
bool WritePrivateFile(const std::filesystem::path& path, std::string_view bytes);
