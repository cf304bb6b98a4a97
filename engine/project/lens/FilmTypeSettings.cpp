/*
 * Keeps the film type as a plain integer and the film sizes as scaled ones in the current user's
 * settings, with ReadSize and WriteSize undoing each other's scaling.
 */
#include "engine/project/lens/FilmTypeSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantor {

namespace {

// A width of 36 mm is stored as 3600000, and the int32 limit caps a size at 21474.83647 mm.
constexpr double kUnitsPerMillimetre = 100000.0;

} // namespace

int32_t FilmTypeSettings::GetFilmType(int32_t defaultType) const
{
    return static_cast<int32_t>(m_store->ReadInt(kConfigCurrentUser, kKey, "film type", defaultType));
}

void FilmTypeSettings::SetFilmType(int32_t type)
{
    m_store->WriteInt(kConfigCurrentUser, kKey, "film type", type);
}

double FilmTypeSettings::GetCustomFilmWidth() const { return ReadSize("custom film width"); }
double FilmTypeSettings::GetCustomFilmHeight() const { return ReadSize("custom film height"); }
void FilmTypeSettings::SetCustomFilmWidth(double millimetres) { WriteSize("custom film width", millimetres); }
void FilmTypeSettings::SetCustomFilmHeight(double millimetres) { WriteSize("custom film height", millimetres); }

double FilmTypeSettings::ReadSize(const char* name) const
{
    // The default of 0 is what makes a size never stored read as 0 mm.
    const auto units = static_cast<int32_t>(m_store->ReadInt(kConfigCurrentUser, kKey, name, 0));
    return units / kUnitsPerMillimetre;
}

void FilmTypeSettings::WriteSize(const char* name, double millimetres)
{
    // std::clamp lets NaN through, and the cast below has no defined result for it.
    if (std::isnan(millimetres)) return;
    // Converting a double outside the int32 range is undefined: clamp first, then truncate.
    const double units = std::clamp(millimetres * kUnitsPerMillimetre,
                                    double(std::numeric_limits<int32_t>::min()),
                                    double(std::numeric_limits<int32_t>::max()));
    m_store->WriteInt(kConfigCurrentUser, kKey, name, static_cast<int32_t>(units));
}

} // namespace Vantor
