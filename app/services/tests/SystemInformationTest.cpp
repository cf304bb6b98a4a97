#include "app/services/ProductIdentification.h"
#include "app/services/ScreenFacts.h"
#include "app/services/SystemInformationReport.h"
#include "app/services/SystemQueries.h"
#include "app/services/VersionInformation.h"
#include "engine/foundation/ResourceModule.h"
#include "engine/foundation/files/PathName.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

// The field names of a report in order: "Name: value" lines of the text form, "<name>...</name>"
// lines of the XML form, each with its first letter lowered.
bool IsName(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::vector<std::string> FieldNames(const std::string& report, bool xml)
{
    std::vector<std::string> names;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string name;
        if (xml) {
            const size_t close = line.find('>');
            if (line.empty() || line[0] != '<' || close == std::string::npos) continue;
            name = line.substr(1, close - 1);
            if (!line.ends_with("</" + name + ">")) continue;
        } else {
            name = line.substr(0, line.find(": "));
            if (name.size() == line.size()) continue;
        }
        if (!IsName(name)) continue;
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        names.push_back(name);
    }
    return names;
}

Vantor::CModuleVersion Version(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    Vantor::CModuleVersion version;
    version.fileVersionMS = a << 16 | b;
    version.fileVersionLS = c << 16 | d;
    return version;
}

// A language bundle made current for a test.
class CLanguageBundle {
public:
    explicit CLanguageBundle(const std::string& version)
    {
        std::ofstream(m_folder / "version.txt") << version << "\n";
        std::ofstream(m_folder / "strings.txt") << "10572\tde\n";
        m_previous = Vantor::SetCurrentResourceModule(Vantor::CResourceModule::Load(m_folder.Path()));
    }
    ~CLanguageBundle() { Vantor::SetCurrentResourceModule(m_previous); }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    Testing::CTempFolder m_folder;
    std::shared_ptr<const Vantor::CResourceModule> m_previous;
};

} // namespace

TEST(ProductIdentification, InternalNameLanguageAndVersion)
{
    const Vantor::CModuleVersion version = Version(3, 5, 0, 37164);
    EXPECT_EQ(MakeProductIdentification("zeb3", "en", version, true, 2), "zeb3EN-3-5-0-37164") << "bug reports";
    EXPECT_EQ(MakeProductIdentification("zeb3", "en", version, true, 1), "zeb3EN-3-5") << "the update check";
    EXPECT_EQ(MakeProductIdentification("zeb3", "en", version, false, 0), "zeb3");
    EXPECT_EQ(MakeProductIdentification("zeb3", "en", version, false, 2), "zeb3-3-5-0-37164");

    EXPECT_EQ(GetLanguageCode(), "en");
    Vantor::CModuleVersion program;
    ASSERT_TRUE(program.Load(Vantor::GetExecutablePath()));
    EXPECT_EQ(GetProductIdentification(true, 1), "zeb3EN-" + program.GetVersionText(false, '-'));
    EXPECT_EQ(GetFileVersionString(false), program.GetVersionText(true, '.'));
}

TEST(ProductIdentification, TheLanguageBundleGivesItsCodeAndVersion)
{
    EXPECT_EQ(GetFileVersionString(true), "") << "no bundle in use";
    CLanguageBundle bundle("3.5.0.37164");
    EXPECT_EQ(GetFileVersionString(true), "3.5.0.37164");
    EXPECT_EQ(GetLanguageCode(), "de");
    EXPECT_EQ(GetProductIdentification(true, 0), "zeb3DE");
}

TEST(SystemInformation, ProcessorAndOperatingSystemTexts)
{
    Platform::SProcessorFacts facts;
    facts.architecture = Platform::kArchitectureAmd64;
    facts.level = 6;
    facts.revision = 0x9E0A;
    EXPECT_EQ(GetProcessorInformation(facts), "x64  Level=0006  Revision=9E0A");
    facts.architecture = 12;
    EXPECT_EQ(GetProcessorInformation(facts), "Unknown processor Architecture=0000000C  Level=0006  Revision=9E0A");
    EXPECT_FALSE(GetProcessorBrand().empty());

    EXPECT_EQ(GetOperatingSystemName({"Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64"}),
              "Debian GNU/Linux 12 (bookworm) version 6.1.0-18-amd64");
    EXPECT_EQ(GetOperatingSystemName({"", "Linux", "6.1.0"}), "Linux version 6.1.0");
}

TEST(SystemInformation, TextAndXmlListTheSameFieldsInOrder)
{
    SScreenFacts screen;
    screen.width = 1920;
    screen.height = 1080;
    screen.modeKnown = true;
    screen.bitsPerPixel = 24;
    screen.refreshHz = 60;
    screen.virtualLeft = -1280;
    std::string text, xml;
    GetSystemInformation(text, false, screen);
    GetSystemInformation(xml, true, screen);
    const std::vector<std::string> names = FieldNames(text, false);
    EXPECT_EQ(names, FieldNames(xml, true));
    ASSERT_GE(names.size(), 20u);
    EXPECT_EQ(names.front(), "numberOfProcessors");
    EXPECT_EQ(names.back(), "virtualScreenResolution");
    EXPECT_EQ(xml.rfind("<systemInformation>\n", 0), 0u);
    EXPECT_TRUE(xml.ends_with("</systemInformation>\n"));
    EXPECT_NE(text.find("ScreenMode: 1920 x 1080, 24 bits, 60 Hz, 0x00000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("VirtualScreenResolution: -1280 x 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Scratch0FreeBytesToCaller: "), std::string::npos);
    EXPECT_NE(text.find("CurrentDirTotalBytes: "), std::string::npos);
    EXPECT_NE(text.find("MemoryLoad: "), std::string::npos);
}

TEST(SystemInformation, WithoutAScreen)
{
    std::string text;
    GetSystemInformation(text, false, SScreenFacts());
    EXPECT_NE(text.find("ScreenResolution: 0 x 0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("ScreenMode"), std::string::npos);
    EXPECT_EQ(text.find("VirtualScreenResolution"), std::string::npos) << "a virtual screen that begins at 0";
}

TEST(SystemInformation, ScreenFactsOfTheGuiThread)
{
    const SScreenFacts facts = ReadScreenFacts();
    EXPECT_GE(facts.width, 0);
    EXPECT_EQ(GetDisplayBitsPerPixel(), facts.modeKnown ? static_cast<uint32_t>(facts.bitsPerPixel) : 0u);
}

TEST(VersionInformation, AModuleWithoutVersionBlockKeepsPathAndAddress)
{
    std::string xml, text;
    const void* address = reinterpret_cast<const void*>(0x7f0000001000);
    GetModuleVersionInformation("/usr/lib/libnothing.so.1", address, xml, "DLL001");
    GetModuleVersionInformation("/usr/lib/libnothing.so.1", address, text, nullptr);
    EXPECT_EQ(xml.rfind("<DLL001>\r\n<filename>/usr/lib/libnothing.so.1</filename>\r\n<version></version>\r\n", 0), 0u)
        << xml;
    EXPECT_NE(xml.find("<loadAddress>0x7f0000001000</loadAddress>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<internalName></internalName>\r\n"), std::string::npos);
    EXPECT_TRUE(xml.ends_with("</DLL001>\r\n"));
    EXPECT_EQ(text.rfind("Filename: /usr/lib/libnothing.so.1\r\nVersion: \r\n", 0), 0u);
    EXPECT_EQ(FieldNames(text, false).size(), 14u);
    EXPECT_EQ(FieldNames(text, false), FieldNames(xml, true));
}

TEST(VersionInformation, TheProgramTheBundleAndEveryModule)
{
    CLanguageBundle bundle("3.5.0.37164");
    std::string text, xml;
    GetVersionInformation(text, false);
    GetVersionInformation(xml, true);
    EXPECT_EQ(FieldNames(text, false), FieldNames(xml, true));
    EXPECT_EQ(xml.rfind("<versionInformation>\r\n<executable>\r\n<filename>" + Vantor::GetExecutablePath(), 0), 0u);
    EXPECT_NE(xml.find("<internalName>zeb3</internalName>"), std::string::npos);
    EXPECT_NE(xml.find("<languageDLL>\r\n<filename>" + bundle.Folder().string() + "</filename>\r\n<version>3.5.0.37164"),
              std::string::npos);
    EXPECT_NE(xml.find("<DLL001>\r\n"), std::string::npos);
    EXPECT_TRUE(xml.ends_with("</versionInformation>\r\n"));
    EXPECT_EQ(text.find("<"), std::string::npos) << "text records carry no names";
}
