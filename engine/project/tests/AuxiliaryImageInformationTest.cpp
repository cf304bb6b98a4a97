/*
 * Checks when an auxiliary image counts as a full circle: its mean width must be within about 0.1
 * of 360 degrees and its kind must allow it, as 1 and 4 do here while 0 and 2 do not.
 */
#include "engine/project/AuxiliaryImageInformation.h"

#include <gtest/gtest.h>

using namespace Vantor;

namespace {

struct SFull360Case {
    const char* what;
    CQuadrilateral extent;
    int32_t kind;
    bool full;
};

// A quadrilateral whose top edge is `top` wide and bottom edge `bottom` wide.
CQuadrilateral Edges(double top, double bottom)
{
    // The corners go top left, top right, bottom left, bottom right. Unequal edges show that the
    // mean decides: 359.7 and 360.2 average 359.95 and pass, although 360.2 alone is too wide,
    // while 359 and 360.2 average 359.6 and fail.
    return {{0, -90}, {top, -90}, {0, 90}, {bottom, 90}};
}

} // namespace

TEST(AuxiliaryImageInformation, IsFull360ByMeanWidthAndKind)
{
    const SFull360Case cases[] = {
        {"exact circle", CQuadrilateral::FromRect(-180, -90, 180, 90), 1, true},
        {"vertical kind", CQuadrilateral::FromRect(0, -45, 360, 45), 4, true},
        {"359.95 is within", CQuadrilateral::FromRect(0, -90, 359.95, 90), 1, true},
        {"360.1 is the upper end", CQuadrilateral::FromRect(0, -90, 360.1, 90), 1, true},
        {"359.85 is short", CQuadrilateral::FromRect(0, -90, 359.85, 90), 1, false},
        {"360.2 is over", CQuadrilateral::FromRect(0, -90, 360.2, 90), 1, false},
        {"mean of 359.7 and 360.2", Edges(359.7, 360.2), 1, true},
        {"mean of 359 and 360.2", Edges(359, 360.2), 1, false},
        {"kind 0 never", CQuadrilateral::FromRect(-180, -90, 180, 90), 0, false},
        {"kind 2 never", CQuadrilateral::FromRect(-180, -90, 180, 90), 2, false},
    };
    for (const auto& c : cases) {
        const CAuxiliaryImageInformation information(c.extent, c.kind);
        EXPECT_EQ(information.IsFull360(), c.full) << c.what;
    }
}
