// The vertex flags of a mosaic: which of the four grid vertices of an image a flag key names, the
// default places of the flags in the image, and the check that keeps an image's flags in line with
// its neighbours.
#include "engine/foundation/Error.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"

#include <array>
#include <cmath>
#include <vector>

namespace Vantor {

namespace {

// Kinds of vertex flags: laid by the automatic search, or positioning the images.
constexpr int32_t kKindFromSearch = 2;
constexpr int32_t kKindPositioning = 3;
// Share of the image's width (height) a location may stray from its default point in x (y).
constexpr double kStrayShare = 0.6;

// Own, right, lower and diagonal vertex of the image with the number, in this order.
std::array<CFlagID, 4> VertexKeys(const CImageNumber& number)
{
    const EImageNumberKind kind = number.GetKind();
    const uint32_t r = number.GetRowIndex();
    const uint32_t c = number.GetColumnIndex();
    return {CFlagID(CImageNumber(kind, r, c), 0), CFlagID(CImageNumber(kind, r, c + 1), 0),
            CFlagID(CImageNumber(kind, r + 1, c), 0), CFlagID(CImageNumber(kind, r + 1, c + 1), 0)};
}

constexpr std::array<int32_t, 4> kVertexCodes = {CProjectMosaicStitching::kVertexOwn,
                                                 CProjectMosaicStitching::kVertexRight,
                                                 CProjectMosaicStitching::kVertexLower,
                                                 CProjectMosaicStitching::kVertexDiagonal};

// The slot (0 to 3) of the key among the image's vertices, or -1.
int32_t VertexSlot(const CImageNumber& image, const CFlagID& key)
{
    const std::array<CFlagID, 4> keys = VertexKeys(image);
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return int32_t(i);
    return -1;
}

} // namespace

int32_t CProjectMosaicStitching::GetVertexCode(const CImageNumber& image, const CFlagID& key)
{
    const int32_t slot = VertexSlot(image, key);
    return slot < 0 ? kVertexNone : kVertexCodes[size_t(slot)];
}

int32_t CProjectMosaicStitching::VertexColourIndex(const CFlagID& key)
{
    const CImageNumber& number = key.GetImageNumber();
    return int32_t(number.GetRowIndex() % 3 + 3 * (number.GetColumnIndex() % 3));
}

CDoublePoint CProjectMosaicStitching::GetDefaultFlagPoint(const CImage& image, const CFlagID& key, bool cornerFlags)
{
    const CIntPoint size = image.GetRotatedSize();
    const double w = size.x, h = size.y;
    const double p = cornerFlags ? 0 : 1, q = cornerFlags ? 8 : 7;
    switch (GetVertexCode(image.GetImageNumber(), key)) {
    case kVertexOwn: return {p / 8 * w, q / 8 * h};
    case kVertexRight: return {q / 8 * w, q / 8 * h};
    case kVertexLower: return {p / 8 * w, p / 8 * h};
    case kVertexDiagonal: return {q / 8 * w, p / 8 * h};
    default: return {w / 2, h / 2};
    }
}

void CProjectMosaicStitching::AddMissingFlag(bool create, const CFlagID& key, int32_t kind, bool cornerFlags,
                                             CImage& image, CError& report)
{
    const CImageNumber number = image.GetImageNumber();
    const char* name = number.GetText();
    if (!create) {
        report.AddErrorFormatted(kMessageJunctionFlagMissing, key.GetText(), name);
        return;
    }
    CFlag* flag = GetFlags().FindFlag(key);
    if (!flag) flag = GetFlags().GetOrAddFlag(key);
    flag->SetKind(kind);
    flag->SetMarkerCode(VertexColourIndex(flag->GetKey()));
    if (!flag->FindLocation(image.GetSerialNumber()))
        flag->AddLocation(image.GetSerialNumber(), GetDefaultFlagPoint(image, key, cornerFlags));
    report.AddWarningFormatted(kMessageJunctionFlagMissing, key.GetText(), name);
}

bool CProjectMosaicStitching::CheckImageFlagLocations(int32_t mode, CError& report, CImage& image)
{
    const uint32_t n = GetEffectiveNumberOfFlagsToUse();
    const int32_t kind = n == 0 || n == 101 ? kKindFromSearch : kKindPositioning;
    const bool cornerFlags = n == 101;
    bool result = CProjectStitching::CheckImageFlagLocations(mode, report, image);

    const CImageNumber number = image.GetImageNumber();
    const char* name = number.GetText();
    const auto has = [&](int32_t direction) { return GetNeighbourImageIndex(number, direction) != -1; };
    const bool up = has(kGridUp), down = has(kGridDown), left = has(kGridLeft), right = has(kGridRight);
    const std::array<bool, 4> needed = {up || left, up || right, down || left, down || right};
    const std::array<CFlagID, 4> keys = VertexKeys(number);
    std::array<bool, 4> present{};
    const CIntPoint size = image.GetRotatedSize();

    FlagLocationList locations;
    image.GetFlagLocations(locations);
    std::vector<CFlagLocationRef> strays;
    for (const CFlagLocationRef& ref : locations) {
        CFlag& flag = *ref.flag;
        const int32_t slot = VertexSlot(number, flag.GetKey());
        if (slot < 0 || !needed[size_t(slot)]) {
            if (mode & 2) {
                report.AddWarningFormatted(kMessageStrayJunctionFlag, flag.GetKey().GetText(), name);
                strays.push_back(ref);
            } else {
                report.AddErrorFormatted(kMessageStrayJunctionFlag, flag.GetKey().GetText(), name);
                result = false;
            }
            continue;
        }
        present[size_t(slot)] = true;
        flag.SetKind(kind);
        flag.SetMarkerCode(VertexColourIndex(flag.GetKey()));
        const CDoublePoint d = GetDefaultFlagPoint(image, flag.GetKey(), cornerFlags);
        const CDoublePoint at = ref.location->GetPosition();
        if (cornerFlags || std::abs(at.x - d.x) > kStrayShare * size.x || std::abs(at.y - d.y) > kStrayShare * size.y)
            ref.location->SetPosition(d, 0);
    }
    for (const CFlagLocationRef& ref : strays) ref.flag->RemoveLocation(ref.location.Get());

    for (size_t slot = 0; slot < keys.size(); ++slot) {
        if (!needed[slot] || present[slot]) continue;
        AddMissingFlag((mode & 1) != 0, keys[slot], kind, cornerFlags, image, report);
        if (!(mode & 1)) result = false;
    }

    if (mode & 4) {
        image.GetFlagLocations(locations);
        for (const CFlagLocationRef& ref : locations)
            ref.location->SetPosition(GetDefaultFlagPoint(image, ref.flag->GetKey(), cornerFlags), 0);
    }
    return result;
}

} // namespace Vantor
