// Shared pieces of the project and image tests: a concrete project of any type, and a small image
// file library of its own format ("qvr", readable; "qvw", write-only) that really writes and reads
// files, with their pixels and a few metadata tags, registered in the program's registry.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOLibrary.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/Tag.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace ProjectTesting {

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

// Tile memory of its own for new bitmaps while it lives.
class CTestTileMemory {
public:
    // The members are set up in the order they are declared: m_previous reads the default manager
    // first, then m_manager is made, and the body installs it. Read any later, m_previous would
    // name the new manager and the old one would be lost.
    CTestTileMemory() : m_previous(GetDefaultTileMemoryManager()) { SetDefaultTileMemoryManager(m_manager); }
    // Puts back whatever was in place at construction, so two of these must end in the reverse
    // order of their making. The body runs before the members go, so the default no longer names
    // m_manager when this object drops its reference.
    ~CTestTileMemory() { SetDefaultTileMemoryManager(m_previous); }

private:
    CSmartPtr<CTileMemoryManager> m_previous;
    CSmartPtr<CTileMemoryManager> m_manager = MakeCounted<CTileMemoryManager>(64);
};

// A project of the type; Clone copies it.
class CTestProject : public CProject {
public:
    explicit CTestProject(uint32_t type = PT_PANORAMA_STITCHING_1_ROW) : CProject(type) {}
    void Execute(CProgressNotifier&, CError&, int32_t) override {}
    CSmartPtr<CProject> Clone() const override
    {
        auto copy = MakeCounted<CTestProject>(GetProjectType());
        copy->CopyFrom(*this);
        return copy;
    }
    // A type other than the two named ones counts as one row, which covers the constructor's
    // default type too.
    int32_t GetPanoramaSubtype() const override
    {
        switch (GetProjectType()) {
        case PT_PANORAMA_STITCHING_1_COL: return kSubtypeOneColumn;
        case PT_PANORAMA_STITCHING_N_ROWS: return kSubtypeSeveralRows;
        default: return kSubtypeOneRow;
        }
    }
    int32_t GetOutputProjection() const override { return outputProjection; }

    // Public, so that a test can set directly what GetOutputProjection answers.
    int32_t outputProjection = 1;
};

// Both formats below share this one entry, so a change here reaches both.
inline const CBitmapFileCompression kRawCompression[] = {{"none", 0x1F, 0x1F, 0x1F, 0x1F, -1, -1, 0}};
inline const CBitmapFileFormat kRawFormat = {"qvr", nullptr, 0, -1, -1, 0x1F, kRawCompression, 1, ".qvr", 1, 10321, nullptr, 0};
// Differs from kRawFormat in its name, its extension and the 0 that stands where the other has
// 10321.
inline const CBitmapFileFormat kWriteOnlyFormat = {"qvw", nullptr, 0, -1, -1, 0x1F, kRawCompression, 1, ".qvw", 1, 0, nullptr, 0};

// File: "QVRAW width height kind dpi\n", tag lines ("software <text>", "icc", "makernote <hex>"),
// "pixels\n", then level 0's pixels row by row.
class CRawLibrary : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "TestRaw"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override { return m_formats; }

    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information, CError&) override
    {
        std::ifstream file(fileName, std::ios::binary);
        std::string magic;
        int32_t kind = 0;
        // A file that cannot be opened fails the same extraction, so it is turned down like one
        // with another magic word: false, no message, and information left as it was.
        if (!(file >> magic) || magic != "QVRAW") return false;
        file >> information.width >> information.height >> kind >> information.horizontalDpi;
        information.verticalDpi = information.horizontalDpi;
        information.SetLibraryName(GetName());
        information.SetFormatName("qvr");
        // A grey pixel counts two channels, its value and its coverage, and the bits are those of
        // the whole pixel.
        information.channelCount = IsGrayPixelKind(kind) ? 2 : 4;
        information.bitsPerPixel = GetBytesPerPixel(kind) * 8;
        information.grey = IsGrayPixelKind(kind);
        information.metadata = CTagMap();
        std::string line;
        // The extractions above stop before the header's line end. This call consumes it, or the
        // loop's first line would be empty.
        std::getline(file, line);
        // Stopping at "pixels" keeps the binary data after it from being read as tag lines.
        while (std::getline(file, line) && line != "pixels") {
            if (line.rfind("software ", 0) == 0) information.metadata.SetStringTag(kTagSoftware, line.c_str() + 9);
            // The file notes merely that there is a profile, so a fixed three bytes take its
            // place; the length 3 leaves out the terminating zero.
            if (line == "icc") information.metadata.SetTag(kTagIccProfile, "icc", 3, kTagTypeByte | kTagRepeatable);
            if (line.rfind("makernote ", 0) == 0) {
                std::vector<uint8_t> bytes;
                // Index 10 is just past "makernote ", and each byte takes two hex digits.
                // "makernote 0aff" gives 0x0a and 0xff, while "makernote 0af" gives 0x0a alone, as
                // the bound drops an odd last digit. Characters that are not hex digits make
                // std::stoi throw.
                for (size_t i = 10; i + 1 < line.size(); i += 2)
                    bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
                information.metadata.SetTag(kTagExifMakerNote, bytes.data(), bytes.size(), kTagTypeByte | kTagRepeatable);
            }
        }
        return true;
    }

    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize, IProgressNotifier2*,
                                           const CBitmapFileInformation& information, CTileMemoryManager* manager,
                                           int32_t flags, CError& errors) override
    {
        // Counts each call on entry, so a load that fails further down is counted as well.
        ++loads;
        // Kept for tests to look at; the file is decoded in full whatever size is wanted.
        lastWantedSize = wantedSize;
        std::ifstream file(fileName, std::ios::binary);
        std::string magic;
        int32_t width = 0, height = 0, kind = 0, dpi = 0;
        // The header is read again for the kind and the loop bounds, but the bitmap takes its size
        // from information, which therefore has to describe this same file.
        file >> magic >> width >> height >> kind >> dpi;
        std::string line;
        // Leaves the stream right behind the line end of "pixels", at the first byte of pixel (0,
        // 0).
        while (std::getline(file, line) && line != "pixels") {}
        CSmartPtr<CMultiResolutionBitmap> bitmap =
            CMultiResolutionBitmap::Create({information.width, information.height}, kind, flags, manager, errors);
        if (!bitmap) return nullptr;
        CSmartPtr<CMultiResolutionBitmapView> view = bitmap->CreateView(0, 0, 0);
        const int32_t bytes = GetBytesPerPixel(kind);
        // Each tile written is marked changed, so that it survives leaving memory.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                CTileNode* node = view->LockTileAt({x, y});
                file.read(reinterpret_cast<char*>(node->GetPixelAddressUnchecked({x, y})), bytes);
                node->MarkDirty();
            }
        view.Reset();
        // As the program's own readers do, the levels above the first show the picture too.
        if (bitmap->KeepsPyramid() && !bitmap->BuildPyramid(nullptr, errors)) return nullptr;
        return bitmap;
    }

    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override
    {
        // Save writes the same layout for both names; a "qvw" file begins with QVRAW as well.
        return arguments.IsFormat("qvr") || arguments.IsFormat("qvw");
    }

    // Pixels are taken from the view's (0, 0) on, and the point before size is ignored. Maker
    // notes are not written to the file, but they can be seen in savedMetadata.
    bool Save(CMultiResolutionBitmapView& view, CError&, CIntPoint, CIntPoint size, IProgressNotifier2*,
              const CBitmapFileSaveArguments& arguments, const CImageNumber*) override
    {
        std::ofstream file(arguments.fileName, std::ios::binary);
        file << "QVRAW " << size.x << ' ' << size.y << ' ' << view.GetPixelKind() << ' ' << arguments.horizontalDpi
             << '\n';
        // Without metadata the map is emptied, so nothing from an earlier save stays visible to a
        // test.
        savedMetadata = arguments.metadata ? *arguments.metadata : CTagMap();
        savedUsage = arguments.usage;
        // The data is read as a zero-terminated string. It must not contain a line break, because
        // a tag ends with its line.
        if (const CTag* tag = savedMetadata.GetTag(kTagSoftware))
            file << "software " << std::string(static_cast<const char*>(tag->GetData())).c_str() << '\n';
        if (savedMetadata.GetTag(kTagIccProfile)) file << "icc\n";
        file << "pixels\n";
        const int32_t bytes = view.GetBytesPerPixel();
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x) file.write(reinterpret_cast<const char*>(view.GetPixelAddress({x, y})), bytes);
        // A failed open or write leaves the stream in its failed state, so this one test covers
        // the steps above.
        return bool(file);
    }

    // Loads may run on several worker threads at once.
    std::atomic<int32_t> loads{0};
    // With several loads at once this holds the size stored last, which need not belong to the
    // load counted last.
    std::atomic<CIntPoint> lastWantedSize{CIntPoint()};
    // Plain fields, unlike the two above: a save must have returned before a test reads them.
    CTagMap savedMetadata;
    uint32_t savedUsage = 0;

private:
    const CBitmapFileFormat* m_formats[2] = {&kRawFormat, &kWriteOnlyFormat};
};

// The one raw library of the process, registered on first use.
inline CRawLibrary& RawLibrary()
{
    // The initializer of a local static runs once even when threads race for it, so the library is
    // registered a single time. Until the first call the registry does not know it, so tests that
    // go through the registry have to call this or WriteRawFile first.
    static CSmartPtr<CRawLibrary> library = [] {
        auto made = MakeCounted<CRawLibrary>();
        RegisterLibrary(made);
        return made;
    }();
    return *library;
}

// A bitmap whose pixel (x, y) starts with the bytes (x, y, x + y, 255), the rest 0 (16-bit kinds).
inline CSmartPtr<CMultiResolutionBitmap> MakeGradient(int32_t width, int32_t height, PixelKind kind = kPixelRGBA8)
{
    CError errors;
    CSmartPtr<CMultiResolutionBitmap> bitmap = CMultiResolutionBitmap::Create({width, height}, kind, 0, nullptr, errors);
    CSmartPtr<CMultiResolutionBitmapView> view = bitmap->CreateView(0, 0, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = view->GetPixelAddress({x, y});
            // Values wrap at 256: pixel (200, 100) holds 200, 100, 44, 255. A 2-byte kind receives
            // just x and y, and a kind may take at most 8 bytes, the size of this array.
            const uint8_t values[8] = {uint8_t(x), uint8_t(y), uint8_t(x + y), 255};
            std::memcpy(pixel, values, GetBytesPerPixel(kind));
        }
    return bitmap;
}

// Copies the pixel's bytes out, so the result outlives the view it was read through.
inline std::vector<uint8_t> Pixel(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    CSmartPtr<CMultiResolutionBitmapView> view = bitmap.CreateView(0, 0, 0);
    const uint8_t* pixel = view->GetPixelAddress({x, y});
    return {pixel, pixel + GetBytesPerPixel(bitmap.GetPixelKind())};
}

// Writes a raw file through the library with the image's own save path.
inline std::string WriteRawFile(const std::string& path, CMultiResolutionBitmap& bitmap, int32_t dpi = 72)
{
    CBitmapFileSaveArguments arguments;
    // Comes before the lines that set format, path and resolution, so that those have the last
    // word.
    arguments.InitFromBitmap(bitmap);
    arguments.SetFormatName("qvr");
    arguments.fileName = path;
    arguments.horizontalDpi = dpi;
    CError errors;
    CSmartPtr<CMultiResolutionBitmapView> view = bitmap.CreateView(0, 0, 0);
    RawLibrary().Save(*view, errors, {0, 0}, {bitmap.GetWidth(), bitmap.GetHeight()}, nullptr, arguments, nullptr);
    return path;
}

} // namespace ProjectTesting
