// Test support: image file libraries that record what they are asked, and format tables shaped
// like the program's (jpg with its alias, a TIFF format with its compressions, layered psd-ml).
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOLibrary.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <functional>
#include <string>
#include <vector>

namespace BitmapIOTesting {

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

class CFakeTemplate final : public IBitmapFileTemplate {
public:
    explicit CFakeTemplate(std::string description) : m_description(std::move(description)) {}
    std::string GetDescription() const override { return m_description; }
    bool Run(const CBitmapFileSaveArguments&, CMultiResolutionBitmap&, CError&, IProgressNotifier2*) const override
    {
        return false;
    }
    bool GetImageFileName(std::string&, const CBitmapFileSaveArguments&) const override { return false; }

private:
    std::string m_description;
};

// Colour types: every type in every layout.
inline constexpr CBitmapFileCompression kAnyColour[] = {{"default", 0x1F, 0x1F, 0x1F, 0x1F, -1, -1, 0}};
// Grey only.
inline constexpr CBitmapFileCompression kGreyOnly[] = {{"default", 0x08, 0, 0, 0, -1, -1, 0}};
inline constexpr CBitmapFileCompression kTiffCompressions[] = {
    {"none", 0x1F, 0x18, 0x18, 0x18, -1, -1, 0}, {"jpeg", 0x18, 0, 0, 0, 1, 1, 0},
    {"packbits", 0x1F, 0x18, 0x18, 0x18, -1, -1, 0}, {"LZW", 0x1F, 0x18, 0x18, 0x18, -1, -1, 0},
    {"ccitt4", 0x01, 0, 0, 0, -1, -1, 0}, {"zip", 0x1F, 0x18, 0x18, 0x18, -1, -1, 0}};

inline const CFakeTemplate kJpgText("JPEG picture|*.jpg|");
inline const CFakeTemplate kBmpText("Bitmap|*.bmp|");
inline const CFakeTemplate kPsdText("Photo document|*.psd|");
inline const CFakeTemplate kPsdLayersText("Photo document with layers|*.psd|");
inline const CFakeTemplate kPsbLayersText("Large photo document with layers|*.psb|");
inline const CFakeTemplate kTifText("TIFF|*.tif|");
inline const CFakeTemplate kGreyText("Grey picture|*.grey|");
inline const CFakeTemplate kEquirectText("Sphere viewer page|*.htm|");

// name, alias, flags, max w, max h, usage, compressions, count, extension, save id, open id,
// template, option flag. Save ids are 1 so that the templates give the descriptions.
inline constexpr uint32_t kSaves = 1;
inline const CBitmapFileFormat kJpg = {"jpg", "jpeg", 0, 65535, 65535, kUsageAll, kAnyColour, 1, ".jpg", kSaves, 10321, &kJpgText, 1};
inline const CBitmapFileFormat kBmp = {"bmp", nullptr, 0, -1, -1, kUsageAll, kAnyColour, 1, ".bmp", kSaves, 10322, &kBmpText, 0};
inline const CBitmapFileFormat kPsd = {"psd", nullptr, 0, 30000, 30000, kUsageAll, kAnyColour, 1, ".psd", kSaves, 10327, &kPsdText, 1};
inline const CBitmapFileFormat kGrey = {"grey", nullptr, kFormatNotInOpenFilter, -1, -1, kUsageAll, kGreyOnly, 1, ".grey", kSaves, 10328, &kGreyText, 0};
inline const CBitmapFileFormat kPsdLayers = {"psd-ml", nullptr, kFormatLayered, 30000, 30000, kUsageAll, kAnyColour, 1, ".psd", kSaves, 0, &kPsdLayersText, 1};
inline const CBitmapFileFormat kPsbLayers = {"psb-ml", nullptr, kFormatLayered, -1, -1, kUsageAll, kAnyColour, 1, ".psb", kSaves, 0, &kPsbLayersText, 0};
inline const CBitmapFileFormat kTif = {"tif", "tiff", 0, -1, -1, kUsageAll, kTiffCompressions, 6, ".tif", kSaves, 19999, &kTifText, 1};
inline const CBitmapFileFormat kSpherePage = {"sphere", nullptr, kFormatWritesHtml, -1, -1, kUsageEquirectangular360, kAnyColour, 1, ".htm", kSaves, 0, &kEquirectText, 0};
// Read only: no extension, no save entry.
inline const CBitmapFileFormat kPhotoCd = {"pcd", nullptr, 0, -1, -1, kUsageAll, nullptr, 0, nullptr, 0, 0, nullptr, 0};

class CFakeLibrary : public CBitmapIOLibrary {
public:
    CFakeLibrary(std::string name, int32_t priority, std::vector<const CBitmapFileFormat*> formats = {})
        : m_name(std::move(name)), m_priority(priority), m_formats(std::move(formats))
    {
    }

    const char* GetName() const override { return m_name.c_str(); }
    int32_t GetPriority() const override { return m_priority; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override { return m_formats; }

    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information, CError& errors) override
    {
        if (log) log->push_back(m_name + " info " + fileName);
        if (recognises && recognises(fileName)) {
            information.SetFileName(fileName);
            information.SetLibraryName(loader.empty() ? m_name.c_str() : loader.c_str());
            information.SetFormatName(m_formats.empty() ? "" : m_formats.front()->name);
            information.width = 640;
            information.height = 480;
            return true;
        }
        information.SetFormatName("half-read"); // what a failing reader may leave behind
        information.channelCount = 3;
        if (declineMessage) errors.AddError(declineMessage);
        return false;
    }

    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize, IProgressNotifier2*,
                                           const CBitmapFileInformation& information, CTileMemoryManager*,
                                           int32_t creationFlags, CError&) override
    {
        if (log)
            log->push_back(m_name + " load " + fileName + " " + std::to_string(wantedSize.x) + "x" +
                           std::to_string(wantedSize.y) + " flags " + std::to_string(creationFlags) + " format " +
                           information.GetFormatName());
        return nullptr;
    }

    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override
    {
        for (const CBitmapFileFormat* format : m_formats)
            if (arguments.IsFormat(format->name)) return true;
        return false;
    }

    void MakeSaveParameters(CBitmapFileSaveArguments& arguments) override
    {
        if (log) log->push_back(m_name + " make parameters");
        arguments.SetFormatParameters(MakeCounted<CSpecifiCBitmapFileSaveParameters>());
    }

    bool CheckSaveParameters(CBitmapFileSaveArguments&) override { return parametersUsable; }

    bool GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments) override
    {
        outputName = arguments.fileName + outputSuffix;
        return true;
    }

    bool Save(CMultiResolutionBitmapView&, CError&, CIntPoint, CIntPoint, IProgressNotifier2*,
              const CBitmapFileSaveArguments& arguments, const CImageNumber*) override
    {
        if (log) log->push_back(m_name + " save " + arguments.fileName);
        return true;
    }

    std::vector<std::string>* log = nullptr;
    std::function<bool(const std::string&)> recognises;
    std::string loader;          // the library the information names; empty: this one
    int32_t declineMessage = 0;  // added when the file is not recognised
    bool parametersUsable = true;
    std::string outputSuffix;

private:
    std::string m_name;
    int32_t m_priority;
    std::vector<const CBitmapFileFormat*> m_formats;
};

// The program's five libraries, registered in the program's order with the program's priorities.
struct SProgramLikeRegistry {
    SProgramLikeRegistry()
    {
        for (const auto& library : {tiff, psd, movie, common, templates}) registry.AddLibrary(library);
    }

    CSmartPtr<CFakeLibrary> tiff = MakeCounted<CFakeLibrary>("TIFF", 200, std::vector{&kTif});
    CSmartPtr<CFakeLibrary> psd = MakeCounted<CFakeLibrary>("PSD", 0, std::vector{&kPsdLayers, &kPsbLayers});
    CSmartPtr<CFakeLibrary> movie = MakeCounted<CFakeLibrary>("QuickTime", 0);
    CSmartPtr<CFakeLibrary> common =
        MakeCounted<CFakeLibrary>("Common", 100, std::vector{&kBmp, &kJpg, &kPsd, &kGrey, &kPhotoCd});
    CSmartPtr<CFakeLibrary> templates = MakeCounted<CFakeLibrary>("Template", 0, std::vector{&kSpherePage});
    CBitmapIOLibraryRegistry registry;
};

} // namespace BitmapIOTesting
