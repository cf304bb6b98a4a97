// Bug report tests: the report folder in a temporary folder, fixed sections, and the user's
// "OptOut" values set for one test and removed after.
#pragma once

#include "app/services/BugReport.h"
#include "app/services/OptOutMessageBox.h"
#include "engine/foundation/Configuration.h"
#include "platform/crash/CrashHandler.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// Short known values, so that tests can compare a whole report character by character.
inline SBugReportSections FixedSections()
{
    SBugReportSections s;
    s.stateText = "languageCode: en\r\n";
    s.stateXml = "<applicationState>\r\n<languageCode>en</languageCode>\r\n</applicationState>\r\n";
    s.versionText = "Filename: /opt/zeb3\r\n";
    s.versionXml = "<versionInformation>\r\n</versionInformation>\r\n";
    s.systemText = "Processors: 4\r\n";
    s.systemXml = "<systemInformation>\r\n</systemInformation>\r\n";
    return s;
}

// The record folder and the configuration outlive a test, so the destructor removes the values set
// and resets the folder. Its body runs before m_temp is destroyed.
class CBugReportFixture : public ::testing::Test {
protected:
    CBugReportFixture() { Platform::SetCrashRecordFolder(m_temp / "BugReports"); }
    ~CBugReportFixture() override
    {
        for (const char* name : m_optOuts)
            Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, kOptOutSection, name);
        Platform::SetCrashRecordFolder({});
    }

    // Keeps the pointer and not a copy of the name, so name must stay valid until the fixture is
    // destroyed; a constant does.
    void SetOptOut(const char* name, int value)
    {
        Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, kOptOutSection, name, value);
        m_optOuts.push_back(name);
    }

    std::filesystem::path Folder() const { return m_temp / "BugReports"; }

    // A crash record standing in for the dump.
    std::filesystem::path MakeRecord(const std::string& text = "activity: Test\n")
    {
        // The constructor does not create the folder; the first record does.
        std::filesystem::create_directories(Folder());
        // The counter gives each record of a test its own name: DMP-test-1.txt, then
        // DMP-test-2.txt.
        const std::filesystem::path path = Folder() / ("DMP-test-" + std::to_string(++m_records) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::set<std::string> FolderNames() const
    {
        std::set<std::string> names;
        std::error_code ec;
        // With the error code, a folder that does not exist yet gives an empty set and no
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) names.insert(entry.path().filename());
        return names;
    }

    Testing::CTempFolder m_temp;
    std::vector<const char*> m_optOuts;
    int m_records = 0;
};
