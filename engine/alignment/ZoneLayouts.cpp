// The zone layout table.
#include "engine/alignment/ZoneLayouts.h"

#include "engine/project/ProjectType.h"

namespace Vantor {

namespace {

// Kind 0 gives this zone weight 0 and thus no samples at indices 0 to 5. It must not stand last,
// since zone 6 receives the rounding remainder whatever its weight.
constexpr SSampleZone kEmpty = {0, 0, 0, 0, 0};

// Zones run from the edge inwards: three outer, two middle, two inner. As all weigh the same, the
// small outer ones are sampled more densely: the first covers about 0.028 of the view, the sixth
// about 0.113.
const CZoneLayout kPanoramaLeft = {"Sparse_Panorama_Left",
                                   {{{0.01, 0.03, 0.1, 0.34, 1},
                                     {0.01, 0.34, 0.1, 0.66, 1},
                                     {0.01, 0.66, 0.1, 0.97, 1},
                                     {0.1, 0.02, 0.22, 0.5, 1},
                                     {0.1, 0.5, 0.22, 0.98, 1},
                                     {0.22, 0.01, 0.45, 0.5, 1},
                                     {0.22, 0.5, 0.45, 0.99, 1}}}};
// Has the same three columns as the panorama layout but keeps further from the image borders,
// starting at 0.02 across and staying within 0.05 to 0.95 in height.
const CZoneLayout kLeft = {"Sparse_Left",
                           {{{0.02, 0.05, 0.1, 0.35, 1},
                             {0.02, 0.35, 0.1, 0.65, 1},
                             {0.02, 0.65, 0.1, 0.95, 1},
                             {0.1, 0.05, 0.22, 0.5, 1},
                             {0.1, 0.5, 0.22, 0.95, 1},
                             {0.22, 0.05, 0.45, 0.5, 1},
                             {0.22, 0.5, 0.45, 0.95, 1}}}};
// The columns mirror those of the left layout, still listed from the edge inwards, with a shorter
// range of rows.
const CZoneLayout kRight = {"Sparse_Right",
                            {{{0.9, 0.15, 0.98, 0.39, 2},
                              {0.9, 0.39, 0.98, 0.62, 2},
                              {0.9, 0.62, 0.98, 0.85, 2},
                              {0.78, 0.1, 0.9, 0.5, 2},
                              {0.78, 0.5, 0.9, 0.9, 2},
                              {0.55, 0.1, 0.78, 0.5, 2},
                              {0.55, 0.5, 0.78, 0.9, 2}}}};
const CZoneLayout kTop = {"Sparse_Top",
                          {{{0.05, 0.9, 0.35, 0.98, 4},
                            {0.35, 0.9, 0.65, 0.98, 4},
                            {0.65, 0.9, 0.95, 0.98, 4},
                            {0.05, 0.78, 0.5, 0.9, 4},
                            {0.5, 0.78, 0.95, 0.9, 4},
                            {0.05, 0.55, 0.5, 0.78, 4},
                            {0.5, 0.55, 0.95, 0.78, 4}}}};
// Three left zones face four top zones, so verticalShare is a weight per zone, not the exact
// fraction sent to the top: at 0.5 the top zones get 4/7 of the samples, at 0.25 they get 1 /
// 3.25, about 31 percent.
const CZoneLayout kTopLeft = {"Sparse_TopLeft",
                              {{{0.02, 0.05, 0.1, 0.5, 1},
                                {0.02, 0.5, 0.1, 0.9, 1},
                                {0.1, 0.05, 0.3, 0.7, 1},
                                {0.05, 0.9, 0.35, 0.98, 4},
                                {0.35, 0.9, 0.65, 0.98, 4},
                                {0.65, 0.9, 0.95, 0.98, 4},
                                {0.1, 0.7, 0.95, 0.9, 4}}}};
// Each side has a single strip, and the empty zone fills the third place so that the top zones
// keep indices 3 to 6. At verticalShare 0.5 the six real zones weigh 1/6 each.
const CZoneLayout kTopLeftRight = {"Sparse_TopLeftRight",
                                   {{{0.02, 0.15, 0.1, 0.85, 1},
                                     {0.9, 0.15, 0.98, 0.85, 2},
                                     kEmpty,
                                     {0.15, 0.9, 0.39, 0.98, 4},
                                     {0.39, 0.9, 0.62, 0.98, 4},
                                     {0.62, 0.9, 0.85, 0.98, 4},
                                     {0.15, 0.65, 0.85, 0.9, 4}}}};
const CZoneLayout kBottom = {"Sparse_Bottom",
                             {{{0.15, 0.02, 0.39, 0.1, 8},
                               {0.39, 0.02, 0.62, 0.1, 8},
                               {0.62, 0.02, 0.85, 0.1, 8},
                               {0.1, 0.1, 0.5, 0.22, 8},
                               {0.5, 0.1, 0.9, 0.22, 8},
                               {0.1, 0.22, 0.5, 0.45, 8},
                               {0.5, 0.22, 0.9, 0.45, 8}}}};
// The first and last zones overlap where x is 0.05 to 0.1 and y is 0.1 to 0.35, so both can place
// samples there.
const CZoneLayout kBottomLeft = {"Sparse_BottomLeft",
                                 {{{0.02, 0.1, 0.1, 0.5, 1},
                                   {0.02, 0.5, 0.1, 0.95, 1},
                                   {0.1, 0.35, 0.35, 0.95, 1},
                                   {0.05, 0.02, 0.39, 0.1, 8},
                                   {0.39, 0.02, 0.62, 0.1, 8},
                                   {0.62, 0.02, 0.95, 0.1, 8},
                                   {0.05, 0.1, 0.95, 0.35, 8}}}};
const CZoneLayout kBottomLeftRight = {"Sparse_BottomLeftRight",
                                      {{{0.02, 0.15, 0.1, 0.85, 1},
                                        {0.9, 0.15, 0.98, 0.85, 2},
                                        kEmpty,
                                        {0.15, 0.02, 0.39, 0.1, 8},
                                        {0.39, 0.02, 0.62, 0.1, 8},
                                        {0.62, 0.02, 0.85, 0.1, 8},
                                        {0.15, 0.1, 0.85, 0.35, 8}}}};

} // namespace

// The combined types are sums of sides: 5 = 4 + 1, 7 = 4 + 2 + 1, 9 = 8 + 1, 11 = 8 + 2 + 1. The
// reference is to a constant table and stays valid while the program runs.
const CZoneLayout& GetZoneLayout(int32_t relativePositionType, uint32_t projectType)
{
    switch (relativePositionType) {
    case 2: return kRight;
    case 4: return kTop;
    case 5: return kTopLeft;
    case 7: return kTopLeftRight;
    case 8: return kBottom;
    case 9: return kBottomLeft;
    case 11: return kBottomLeftRight;
    // Type 1 arrives here, as do combinations without a layout, such as 3 or 12. These zones all
    // face left, so a verticalShare of 1 leaves them without samples.
    default: return projectType == PT_MOSAIC_STITCHING ? kLeft : kPanoramaLeft;
    }
}

} // namespace Vantor
