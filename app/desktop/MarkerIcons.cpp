#include "app/desktop/MarkerIcons.h"

#include "app/widgets/BitmapResources.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace {

// Numbers below 1000: (normal, highlighted).
constexpr std::array<std::pair<int32_t, int32_t>, 14> kSmallNumbers{{{223, 179}, {168, 178}, {240, 175}, {171, 177},
                                                                     {230, 179}, {238, 178}, {217, 175}, {219, 177},
                                                                     {173, 179}, {229, 178}, {166, 175}, {232, 177},
                                                                     {225, 178}, {183, 175}}};
// Numbers 1000 to 2999 by number modulo 1000; highlighted always kLargeHighlighted.
constexpr std::array<int32_t, 27> kLargeNumbers{117, 200, 124, 118, 196, 128, 119, 197, 120, 126, 198, 121, 127, 199,
                                                122, 125, 195, 123, 204, 202, 201, 209, 207, 205, 213, 211, 210};
constexpr int32_t kLargeHighlighted = 193;

} // namespace

int32_t GetMarkerIconId(int32_t markerNumber, bool highlighted)
{
    if (markerNumber >= 0 && markerNumber < 1000) {
        if (size_t(markerNumber) >= kSmallNumbers.size()) return kMarkerIconFallback;
        const auto& [normal, lit] = kSmallNumbers[size_t(markerNumber)];
        return highlighted ? lit : normal;
    }
    if (markerNumber >= 1000 && markerNumber <= 2999) {
        const size_t index = size_t(markerNumber % 1000);
        if (index >= kLargeNumbers.size()) return kMarkerIconFallback;
        return highlighted ? kLargeHighlighted : kLargeNumbers[index];
    }
    return kMarkerIconFallback;
}

QPixmap LoadMarkerIcon(int32_t markerNumber, bool highlighted)
{
    static std::unordered_map<int64_t, QPixmap> cache;
    const int64_t key = int64_t(markerNumber) * 2 + (highlighted ? 0 : 1);
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    QPixmap icon = LoadIconResource(GetMarkerIconId(markerNumber, highlighted));
    if (!icon.isNull()) cache.emplace(key, icon);
    return icon;
}
