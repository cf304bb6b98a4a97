// Shared pieces of the project file tests: a project of any type with the parts the file needs
// (search options, file suffix), builders for its images and flags, a fixed time zone, and a small
// expat reader that gives back the texts of a written document.
#pragma once

#include "engine/documents/ProjectFile.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ProjectFileTesting {

using namespace Vantor;

class CSavedProject : public CProject {
public:
    explicit CSavedProject(uint32_t type) : CProject(type) { options.SetDefaults(static_cast<int32_t>(type)); }

    bool IsTerminationRequested() override { return false; }
    void Execute(CProgressNotifier&, CError&, int32_t) override {}
    CSmartPtr<CProject> Clone() const override
    {
        auto copy = MakeCounted<CSavedProject>(GetProjectType());
        copy->CopyFrom(*this);
        return copy;
    }
    int32_t GetPanoramaSubtype() const override
    {
        switch (GetProjectType()) {
        case PT_MOSAIC_STITCHING:
        case PT_PANORAMA_STITCHING_N_ROWS: return kSubtypeSeveralRows;
        case PT_PANORAMA_STITCHING_1_COL: return kSubtypeOneColumn;
        default: return kSubtypeOneRow;
        }
    }
    CAutoStitchOptions* GetAutoStitchingOptions() override { return hasOptions ? &options : nullptr; }
    std::string GetFileSuffix() const override { return suffix; }
    void SetFileSuffix(const std::string& text) override { suffix = text; }

    bool hasOptions = false;
    CAutoStitchOptions options;
    std::string suffix;
};

struct SImageSpec {
    CImageNumber number;
    std::string path;
    int32_t width;
    int32_t height;
};

inline CImageNumber Number(uint32_t column) { return CImageNumber(EImageNumberKind::Number, 0, column); }

inline void AddImages(CProject& project, const std::vector<SImageSpec>& images)
{
    std::vector<CImageListEntry> entries;
    for (const SImageSpec& spec : images) {
        CImageListEntry& entry = entries.emplace_back(spec.path, spec.number, kNoImageSerial);
        entry.originalWidth = spec.width;
        entry.originalHeight = spec.height;
    }
    CError report;
    ASSERT_TRUE(project.SetImages(entries, report)) << report.GetErrorText();
}

// A location of the flag (named after image keyImage, number flagNumber) in image index image.
inline void AddFlag(CProject& project, int32_t keyImage, uint32_t flagNumber, int32_t image, CDoublePoint point)
{
    CFlag* flag = project.GetFlags().GetOrAddFlag(CFlagID(project.GetImage(keyImage)->GetImageNumber(), flagNumber));
    flag->AddLocation(project.GetImage(image)->GetSerialNumber(), point);
}

inline void SetFinalImage(CProject& project, const std::string& path, int32_t width, int32_t height)
{
    CImage* finalImage = project.CreatePreviewImage();
    finalImage->SetFileName(path);
    finalImage->SetOriginalSize(width, height);
}

inline std::string WriteToString(const CProject& project)
{
    std::ostringstream stream;
    CError errors;
    EXPECT_TRUE(WriteProjectXml(stream, project, "memory", errors));
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    return stream.str();
}

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Local time is UTC while the object lives.
class CUtcTimeZone {
public:
    CUtcTimeZone()
    {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    ~CUtcTimeZone()
    {
        if (m_old) ::setenv("TZ", m_old->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    CUtcTimeZone(const CUtcTimeZone&) = delete;
    CUtcTimeZone& operator=(const CUtcTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// The texts of a document's leaf elements by their paths ("vantorProject/image/filename"), in
// document order, as expat gives them (UTF-8); error holds expat's message when it refused it.
struct SParsedDocument {
    std::multimap<std::string, std::string> texts;
    std::string error;

    std::vector<std::string> All(const std::string& path) const
    {
        std::vector<std::string> values;
        for (auto [at, end] = texts.equal_range(path); at != end; ++at) values.push_back(at->second);
        return values;
    }
};

inline SParsedDocument ParseDocument(const std::string& bytes)
{
    struct SState {
        std::vector<std::string> path;
        std::string text;
        SParsedDocument document;
    } state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto& s = *static_cast<SState*>(data);
            s.path.emplace_back(name);
            s.text.clear();
        },
        [](void* data, const XML_Char*) {
            auto& s = *static_cast<SState*>(data);
            std::string joined;
            for (const std::string& part : s.path) joined += (joined.empty() ? "" : "/") + part;
            s.document.texts.emplace(joined, s.text);
            s.path.pop_back();
            s.text.clear();
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        static_cast<SState*>(data)->text.append(text, static_cast<size_t>(length));
    });
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_ERROR)
        state.document.error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return state.document;
}

} // namespace ProjectFileTesting
