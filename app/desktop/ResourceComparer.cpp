#include "app/desktop/ResourceComparer.h"

#include "app/desktop/MenuResources.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/ResourceModule.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFirstDialogText = 100000;

std::string Format(const char* format, const std::string& name, int a)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, name.c_str(), a);
    return buffer;
}

std::string FormatId(const char* format, int id)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, id);
    return buffer;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The string ids of a bundle's strings.txt.
std::set<int32_t> StringIds(const fs::path& bundle)
{
    std::set<int32_t> ids;
    std::ifstream in(bundle / "strings.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        int32_t id = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), id);
        if (ec == std::errc() && end != line.data() && *end == '\t') ids.insert(id);
    }
    return ids;
}

// Sorted names of the sub-entries of a folder (none when it is missing).
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Union(std::vector<std::string> a, const std::vector<std::string>& b)
{
    for (const std::string& name : b)
        if (std::find(a.begin(), a.end(), name) == a.end()) a.push_back(name);
    return a;
}

struct SFormatCodes {
    bool cStyle = false;
    std::vector<std::string> resourceStyle;
};

SFormatCodes ScanFormatCodes(const std::string& text)
{
    SFormatCodes codes;
    const std::string_view cLetters = "CSXcdfgipsux";
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char next = text[i + 1];
        if (next == '%') {
            ++i;
        } else if (next >= '1' && next <= '9') {
            size_t end = i + 2;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            if (end < text.size() && text[end] == '!') {
                const size_t close = text.find('!', end + 1);
                if (close != std::string::npos) end = close + 1;
            }
            codes.resourceStyle.push_back(text.substr(i, end - i));
            i = end - 1;
        } else if (cLetters.find(next) != std::string_view::npos) {
            codes.cStyle = true;
        } else if (i + 2 < text.size() && ((next == 'h' && std::string_view("cCdsSu").find(text[i + 2]) != std::string_view::npos) ||
                                           (next == 'l' && std::string_view("cCdisSuxX").find(text[i + 2]) != std::string_view::npos))) {
            codes.cStyle = true;
        }
    }
    return codes;
}

struct SPng {
    int width = 0, height = 0, bitsPerPixel = 0;
};

bool ReadPngHeader(std::string_view bytes, SPng& png)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 26 || std::memcmp(bytes.data(), signature, 8) != 0 || bytes.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        return int((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    };
    png.width = be32(16);
    png.height = be32(20);
    const int depth = static_cast<unsigned char>(bytes[24]);
    const int colourType = static_cast<unsigned char>(bytes[25]);
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    png.bitsPerPixel = depth * channels;
    return true;
}

class CComparison {
public:
    CComparison(const fs::path& path1, const fs::path& path2, std::string& report)
        : m_path1(path1), m_path2(path2), m_report(report)
    {
    }

    bool Run()
    {
        m_module1 = Vantor::CResourceModule::Load(m_path1);
        m_module2 = Vantor::CResourceModule::Load(m_path2);
        if (!m_module1) Report("Cannot open \"" + m_path1.string() + "\".\r\n");
        if (!m_module2) Report("Cannot open \"" + m_path2.string() + "\".\r\n");
        if (!m_module1 || !m_module2) return false;
        if (m_module1->Version() != m_module2->Version())
            Report("Versions are different (v1=" + m_module1->Version() + ", v2=" + m_module2->Version() + ").\r\n");
        CompareStrings();
        for (const std::string& type : Union(Entries(m_path1 / "resources"), Entries(m_path2 / "resources"))) {
            const std::string display = GetResourceTypeName(IsNumber(type) ? "#" + type : type);
            for (const std::string& name :
                 Union(Entries(m_path1 / "resources" / type), Entries(m_path2 / "resources" / type)))
                CompareResource(type, display, name);
        }
        return !m_reported;
    }

private:
    void Report(const std::string& text)
    {
        if (!m_reported)
            m_report += "Error occured when comparing \"" + m_path1.string() + "\" and \"" + m_path2.string() + "\".\r\n";
        m_reported = true;
        m_report += text;
    }

    void CompareStrings()
    {
        const std::set<int32_t> ids1 = StringIds(m_path1);
        const std::set<int32_t> ids2 = StringIds(m_path2);
        std::set<int32_t> all = ids1;
        all.insert(ids2.begin(), ids2.end());
        std::map<int32_t, std::pair<std::vector<int>, std::vector<int>>> dialogs; // template -> items
        for (const int32_t id : all) {
            const std::string* text1 = ids1.count(id) ? m_module1->FindString(id) : nullptr;
            const std::string* text2 = ids2.count(id) ? m_module2->FindString(id) : nullptr;
            if (id >= kFirstDialogText) {
                auto& items = dialogs[(id - kFirstDialogText) / 100];
                if (text1) items.first.push_back((id - kFirstDialogText) % 100);
                if (text2) items.second.push_back((id - kFirstDialogText) % 100);
            } else if (!text2) {
                Report(FormatId("Cannot load string #%d from DLL #2.\r\n", id));
            } else if (!text1) {
                Report(FormatId("Cannot load string #%d from DLL #1.\r\n", id));
            }
            if (text1 && text2) CompareFormatCodes(id, *text1, *text2);
        }
        for (const auto& [dialog, items] : dialogs) {
            const std::string name = std::to_string(dialog);
            if (items.first.size() != items.second.size()) {
                Report("Different number of controls in dialogs  \"" + name + "\".\r\n");
                continue;
            }
            for (size_t i = 0; i < items.first.size(); ++i) {
                if (items.first[i] == items.second[i]) continue;
                Report(Format("Different ids in dialogs \"%s\" field #%d.\r\n", name, int(i)));
                break;
            }
        }
    }

    void CompareFormatCodes(int32_t id, const std::string& text1, const std::string& text2)
    {
        SFormatCodes codes1 = ScanFormatCodes(text1);
        SFormatCodes codes2 = ScanFormatCodes(text2);
        if ((codes1.cStyle && !codes1.resourceStyle.empty()) || (codes2.cStyle && !codes2.resourceStyle.empty())) {
            Report(FormatId("Strings #%d use both C style and resource style formatting codes.\r\n", id));
        } else if (codes1.cStyle || codes2.cStyle) {
            Report(FormatId("Strings #%d use C style formatting codes.\r\n", id));
        } else if (!codes1.resourceStyle.empty() || !codes2.resourceStyle.empty()) {
            std::sort(codes1.resourceStyle.begin(), codes1.resourceStyle.end());
            std::sort(codes2.resourceStyle.begin(), codes2.resourceStyle.end());
            if (codes1.resourceStyle != codes2.resourceStyle)
                Report(FormatId("Strings #%d use different formatting codes.\r\n", id));
        }
    }

    void CompareResource(const std::string& type, const std::string& display, const std::string& name)
    {
        const std::string shown = IsNumber(name) ? "#" + name : name;
        const std::string where = display + "@" + shown;
        const bool in1 = fs::exists(m_path1 / "resources" / type / name);
        const bool in2 = fs::exists(m_path2 / "resources" / type / name);
        if (!in1 || !in2) {
            Report("Cannot find resource \"" + where + (in1 ? "\" in DLL #2.\r\n" : "\" in DLL #1.\r\n"));
            return;
        }
        const Vantor::CResourceId typeId = IsNumber(type) ? Vantor::CResourceId(std::stoi(type)) : Vantor::CResourceId(type);
        const Vantor::CResourceId nameId = IsNumber(name) ? Vantor::CResourceId(std::stoi(name)) : Vantor::CResourceId(name);
        const Vantor::CResourceData data1 = m_module1->FindResource(nameId, typeId);
        const Vantor::CResourceData data2 = m_module2->FindResource(nameId, typeId);
        if (!data1 || !data2) {
            Report("Cannot load resource \"" + where + (data1 ? "\" from DLL #2.\r\n" : "\" from DLL #1.\r\n"));
            return;
        }
        if (display == "CURSOR" || display == "ICON" || display == "HTML" || display == "TEXT" || display == "DEPENDENCY")
            return;
        if (display == "BITMAP") return CompareBitmaps(shown, data1.Text(), data2.Text());
        if (display == "MENU") return CompareMenus(shown, data1.Text(), data2.Text());
        if (display == "TOOLBAR") return CompareToolBars(shown, data1.Text(), data2.Text());
        Report("Do not know how to compare resource " + where + "\r\n");
    }

    void CompareBitmaps(const std::string& name, std::string_view bytes1, std::string_view bytes2)
    {
        const std::string shortName = name.substr(0, 30);
        SPng png1, png2;
        if (!ReadPngHeader(bytes1, png1)) return Report(Format("Could not get information on bitmap \"%s\" from DLL #1.\r\n", shortName, 0));
        if (!ReadPngHeader(bytes2, png2)) return Report(Format("Could not get information on bitmap \"%s\" from DLL #2.\r\n", shortName, 0));
        if (png1.width != png2.width || png1.height != png2.height) {
            char buffer[256];
            std::snprintf(buffer, sizeof buffer, "Bitmaps \"%s\" size are different (size1=(%d,%d), size2=(%d,%d)).\r\n",
                          shortName.c_str(), png1.width, png1.height, png2.width, png2.height);
            Report(buffer);
        } else if (png1.bitsPerPixel != png2.bitsPerPixel) {
            Report(Format("Bitmaps \"%s\" do not contain the same number of bits per pixel.\r\n", shortName, 0));
        }
    }

    std::string ItemTexts(int32_t text1, int32_t text2) const
    {
        const std::string* a = m_module1->FindString(text1);
        const std::string* b = m_module2->FindString(text2);
        if (!a || !b || a->empty() || b->empty()) return {};
        return " (item1=\"" + *a + "\", item2=\"" + *b + "\")";
    }

    void CompareMenuEntries(const std::string& name, const std::vector<SMenuEntry>& a, const std::vector<SMenuEntry>& b)
    {
        if (a.size() != b.size()) return Report("Menus \"" + name + "\" are different.\r\n");
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].kind != b[i].kind) {
                Report("Menu state are different for menu \"" + name + "\"" + ItemTexts(a[i].textId, b[i].textId) + ".\r\n");
            } else if (a[i].commandId != b[i].commandId) {
                Report("Menu item ID are different for menu \"" + name + "\"" + ItemTexts(a[i].textId, b[i].textId) + ".\r\n");
            } else if (a[i].kind == SMenuEntry::kPopup) {
                CompareMenuEntries(name, a[i].children, b[i].children);
            }
        }
    }

    void CompareMenus(const std::string& name, std::string_view text1, std::string_view text2)
    {
        std::vector<SMenuEntry> a, b;
        if (!ParseMenu(text1, a)) return Report("Cannot load resource \"MENU@" + name + "\" from DLL #1.\r\n");
        if (!ParseMenu(text2, b)) return Report("Cannot load resource \"MENU@" + name + "\" from DLL #2.\r\n");
        CompareMenuEntries(name, a, b);
    }

    void CompareToolBars(const std::string& name, std::string_view text1, std::string_view text2)
    {
        std::vector<SToolBarEntry> a, b;
        if (!ParseToolBar(text1, a)) return Report("Cannot load resource \"TOOLBAR@" + name + "\" from DLL #1.\r\n");
        if (!ParseToolBar(text2, b)) return Report("Cannot load resource \"TOOLBAR@" + name + "\" from DLL #2.\r\n");
        if (a.size() != b.size()) return Report("Toolbars \"" + name + "\" are different.\r\n");
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].commandId != b[i].commandId)
                Report(Format("Toolbar button ID are different for toolbar \"%s\" button #%d.\r\n", name, int(i)));
    }

    fs::path m_path1, m_path2;
    std::string& m_report;
    std::shared_ptr<const Vantor::CResourceModule> m_module1, m_module2;
    bool m_reported = false;
};

} // namespace

std::string GetResourceTypeName(const std::string& type)
{
    static const std::map<std::string, const char*> names = {
        {"#1", "CURSOR"},     {"#2", "BITMAP"},       {"#3", "ICON"},          {"#4", "MENU"},
        {"#5", "DIALOG"},     {"#6", "STRING"},       {"#7", "FONTDIR"},       {"#8", "FONT"},
        {"#9", "ACCELERATOR"}, {"#10", "RCDATA"},     {"#11", "MESSAGETABLE"}, {"#12", "GROUP_CURSOR"},
        {"#14", "GROUP_ICON"}, {"#16", "VERSION"},    {"#17", "DLGINCLUDE"},   {"#19", "PLUGPLAY"},
        {"#20", "VXD"},       {"#21", "ANICURSOR"},   {"#22", "ANIICON"},      {"#23", "HTML"},
        {"#24", "MANIFEST"},  {"#240", "DLGINIT"},    {"#241", "TOOLBAR"},
    };
    const auto it = names.find(type);
    return it == names.end() ? type : it->second;
}

bool CompareResourceBundles(const fs::path& bundle1, const fs::path& bundle2, std::string& report)
{
    return CComparison(bundle1, bundle2, report).Run();
}

bool CompareLanguageDlls(const Vantor::CLanguageLibraries& libraries, std::string_view code1, std::string_view code2,
                         std::string_view prefix, std::string& report)
{
    return CompareResourceBundles(libraries.GetLanguageDllPath(code1, prefix), libraries.GetLanguageDllPath(code2, prefix),
                                  report);
}
