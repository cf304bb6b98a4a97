// The flags at the junctions of a panorama's neighbouring images: their kinds, marker codes and
// default places, and the check that keeps an image's flags in line with its junctions.
//
// Each image I at (row r, column c) has four junction slots: 0 the junction with the row before
// (key I, flags 50..58), 1 with the row after (key (r + 1, c), flags 50..58), 2 with the column
// before (key I, flags 0..8) and 3 with the column after (key (r, c + 1), flags 0..8; key (r, 0)
// from the last column, the seam of a wrapping row).
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <array>
#include <vector>

namespace Vantor {

namespace {

constexpr uint32_t kJunctionFlagCount = 9;
constexpr uint32_t kRowJunctionFirstFlag = 0;
constexpr uint32_t kColumnJunctionFirstFlag = 50;
constexpr int32_t kKindNone = 0;
constexpr int32_t kKindSpare = 1;
constexpr int32_t kKindFromFlags = 2;
constexpr int32_t kKindPositioning = 3;

struct SJunctionSlot {
    CImageNumber key;     // the image the junction's flags are named after
    uint32_t firstFlag;   // flag number of offset 0
    int32_t code;         // grid direction of the neighbour, and the edge of the default places
    bool seam;            // the junction across the seam of a wrapping row
    bool hasNeighbour;
    std::array<bool, kJunctionFlagCount> present{};
};

// The four junction slots of the image with the number, and whether each neighbour exists.
std::array<SJunctionSlot, 4> MakeSlots(CProject& project, const CImageNumber& number, int32_t subtype)
{
    const bool oneColumn = subtype == kSubtypeOneColumn;
    const uint32_t width = oneColumn ? project.GetRowCount() : project.GetColumnCount();
    const EImageNumberKind kind = number.GetKind();
    const uint32_t r = number.GetRowIndex();
    const uint32_t c = number.GetColumnIndex();
    const bool lastColumn = c + 1 == width;

    std::array<SJunctionSlot, 4> slots{{
        {number, kColumnJunctionFirstFlag, oneColumn ? 3 : 0, false, false, {}},
        {CImageNumber(kind, r + 1, c), kColumnJunctionFirstFlag, oneColumn ? 2 : 1, false, false, {}},
        {number, kRowJunctionFirstFlag, oneColumn ? 0 : 2, c == 0, false, {}},
        {lastColumn ? CImageNumber(EImageNumberKind::RowColumn, r, 0) : CImageNumber(kind, r, c + 1),
         kRowJunctionFirstFlag, oneColumn ? 1 : 3, lastColumn, false, {}},
    }};
    for (SJunctionSlot& slot : slots) slot.hasNeighbour = project.GetNeighbourImageIndex(number, slot.code) != -1;
    return slots;
}

// The first slot whose key is the flag's and whose scheme holds its number; the offset and kind of
// the flag there. Null when none.
SJunctionSlot* FindSlot(std::array<SJunctionSlot, 4>& slots, const CFlagID& key, uint32_t n, bool severalRows,
                        uint32_t& offset, int32_t& kind)
{
    for (SJunctionSlot& slot : slots) {
        if (!(slot.key == key.GetImageNumber())) continue;
        offset = key.GetFlagNumber() - slot.firstFlag; // numbers below the first wrap far outside
        kind = CProjectPanoramaStitching::FlagKind(offset, n, severalRows);
        if (kind != kKindNone) return &slot;
    }
    return nullptr;
}

} // namespace

int32_t CProjectPanoramaStitching::FlagKind(uint32_t offset, uint32_t n, bool severalRows)
{
    if (severalRows) {
        if (offset != 0) return kKindNone;
        return n == 0 ? kKindFromFlags : (n == 1 ? kKindPositioning : kKindNone);
    }
    if (offset >= kJunctionFlagCount) return kKindNone;
    switch (n) {
    case 0: return offset == 0 ? kKindFromFlags : kKindSpare;
    case 1: return offset == 0 ? kKindPositioning : kKindSpare;
    case 3: case 5: case 6: case 8: return offset < n ? kKindPositioning : kKindSpare;
    default: return kKindNone;
    }
}

int32_t CProjectPanoramaStitching::FlagMarkerCode(const CFlagID& key, bool severalRows)
{
    const uint32_t e = key.GetImageNumber().GetRowIndex();
    const uint32_t b = key.GetImageNumber().GetColumnIndex();
    const uint32_t f = key.GetFlagNumber();
    if (severalRows) {
        if (f > 8) return int32_t(e % 3 + 3 * (b % 2) + 6);
        if (b == 0) return e % 2 == 0 ? 13 : 12;
        return int32_t(3 * (e % 2) + b % 3);
    }
    int32_t code = 2000 + 3 * int32_t(f % 9);
    if (f <= 8 && b == 0) code += 1;
    else if ((uint64_t(b) + e) % 2 == 0) code += 2;
    return code;
}

CDoublePoint CProjectPanoramaStitching::DefaultFlagPosition(const CImage& image, int32_t edgeCode, uint32_t offset)
{
    // The first flag in the middle of the edge, the next ones alternately either side, ever closer.
    static constexpr double kFractions[kJunctionFlagCount] = {0.5,      0.1875,   0.8125,   0.34375, 0.65625,
                                                             0.265625, 0.734375, 0.421875, 0.578125};
    const CIntPoint size = image.GetRotatedSize();
    const double w = size.x;
    const double h = size.y;
    const double t = kFractions[offset < kJunctionFlagCount ? offset : 0];
    switch (edgeCode) {
    case 0: return {w * t, h * 7 / 8};
    case 1: return {w * t, h / 8};
    case 2: return {w / 8, h * t};
    default: return {w * 7 / 8, h * t};
    }
}

bool CProjectPanoramaStitching::CheckImageFlagLocations(int32_t mode, CError& report, CImage& image)
{
    bool result = CProjectStitching::CheckImageFlagLocations(mode, report, image);
    const CImageNumber number = image.GetImageNumber();
    const CSerialNumber serial = image.GetSerialNumber();
    const uint32_t n = GetEffectiveNumberOfFlagsToUse();
    const bool severalRows = GetPanoramaSubtype() == kSubtypeSeveralRows;
    std::array<SJunctionSlot, 4> slots = MakeSlots(*this, number, GetPanoramaSubtype());

    // Kinds and marker codes of the locations that belong to a junction; the others reported.
    FlagLocationList locations;
    image.GetFlagLocations(locations);
    std::vector<CFlagLocationRef> strays;
    for (const CFlagLocationRef& ref : locations) {
        CFlag& flag = *ref.flag;
        uint32_t offset = 0;
        int32_t kind = kKindNone;
        SJunctionSlot* slot = FindSlot(slots, flag.GetKey(), n, severalRows, offset, kind);
        if (!slot) {
            report.AddErrorFormatted(kMessageStrayJunctionFlag, flag.GetKey().GetText(), number.GetText());
            result = false;
            if (mode & 2) strays.push_back(ref);
            continue;
        }
        // Without a wrap, the flags across the seam position nothing.
        if (slot->seam && !GetWrapping360() && kind == kKindPositioning) kind = kKindSpare;
        flag.SetKind(kind);
        flag.SetMarkerCode(FlagMarkerCode(flag.GetKey(), severalRows));
        slot->present[offset] = true;
    }
    for (const CFlagLocationRef& ref : strays) ref.flag->RemoveLocation(ref.location.Get());

    // The flags a junction with an existing neighbour lacks.
    for (SJunctionSlot& slot : slots) {
        if (!slot.hasNeighbour) continue;
        for (uint32_t offset = 0; offset < kJunctionFlagCount; ++offset) {
            const int32_t kind = FlagKind(offset, n, severalRows);
            if (kind == kKindNone || slot.present[offset]) continue;
            const CFlagID key(slot.key, slot.firstFlag + offset);
            if (!(mode & 1)) {
                report.AddErrorFormatted(kMessageJunctionFlagMissing, key.GetText(), number.GetText());
                result = false;
                continue;
            }
            CFlag* flag = GetFlags().FindFlag(key);
            if (!flag) flag = GetFlags().GetOrAddFlag(key);
            flag->SetKind(kind);
            flag->SetMarkerCode(FlagMarkerCode(flag->GetKey(), severalRows));
            slot.present[offset] = true;
            // One location per image: a grid of one column reaches the image itself across the seam.
            if (flag->FindLocation(serial)) continue;
            flag->AddLocation(serial, DefaultFlagPosition(image, slot.code, offset)); // state 0
            if (kind == kKindPositioning)
                report.AddWarningFormatted(kMessageJunctionFlagMissing, key.GetText(), number.GetText());
        }
    }

    if (mode & 4) {
        image.GetFlagLocations(locations);
        for (const CFlagLocationRef& ref : locations) {
            uint32_t offset = 0;
            int32_t kind = kKindNone;
            if (const SJunctionSlot* slot = FindSlot(slots, ref.flag->GetKey(), n, severalRows, offset, kind))
                ref.location->SetPosition(DefaultFlagPosition(image, slot->code, offset), 0);
        }
    }
    return result;
}

} // namespace Vantor
