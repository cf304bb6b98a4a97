/*
 * Maps film types to list positions and size texts, and converts between field of view and focal
 * length. The conversions build a temporary lens of the wanted kind and let it do the optics, so
 * no lens state survives a call.
 */
#include "app/dialogs/FilmFormat.h"

#include "app/widgets/DegreesText.h"
#include "app/widgets/FieldChecks.h"
#include "engine/project/lens/Lens.h"

#include <algorithm>

namespace FilmFormat {

namespace {

// The film type shown in its list at the other orientation.
constexpr int32_t kUprightFilmType = 4;
// The type the list shows second.
constexpr int32_t kSecondListedFilmType = 9;

} // namespace

int32_t FilmTypeFromIndex(int index)
{
    // Type 9 sits at index 1 and pushes types 1 to 8 up by one: index 2 is type 1, index 9 is type
    // 8.
    if (index == 1) return kSecondListedFilmType;
    if (index >= 2 && index < kFormatCount) return index - 1;
    return 0;
}

int IndexFromFilmType(int32_t filmType)
{
    if (filmType == kSecondListedFilmType) return 1;
    // The inverse shift: type 8, the custom format, lands on index 9. Type 0 and unknown types
    // fall through to index 0.
    if (filmType >= 1 && filmType <= kCustomFilmType) return filmType + 1;
    return 0;
}

bool IsListedFilmType(int32_t filmType)
{
    // Type 9 is also the highest type number, so it serves as the upper bound.
    return filmType >= 0 && filmType <= kSecondListedFilmType;
}

SSizeTexts SizeTexts(int32_t filmType)
{
    if (filmType == kCustomFilmType) return {};
    const double shortSide = Vantor::CLens::GetFilmSize(filmType, false);
    const double longSide = Vantor::CLens::GetFilmSize(filmType, true);
    if (filmType == kUprightFilmType) return {FormatTwoDecimals(shortSide), FormatTwoDecimals(longSide)};
    return {FormatTwoDecimals(longSide), FormatTwoDecimals(shortSide)};
}

double LongSide(const QString& width, const QString& height)
{
    // Taking the larger number makes the order in which the user typed the two sides irrelevant.
    return std::max(LeadingDouble(width), LeadingDouble(height));
}

} // namespace FilmFormat

namespace {

Vantor::CLens LensOfKind(bool fisheye)
{
    Vantor::CLens lens;
    lens.SetType(fisheye ? Vantor::ELensType::FullFrameFisheye : Vantor::ELensType::Rectilinear);
    return lens;
}

} // namespace

double CFilmFormat::MaxFieldOfView(bool fisheye)
{
    return LensOfKind(fisheye).GetMaxFieldOfView();
}

bool CFilmFormat::HasFilmSize() const
{
    return m_filmType != FilmFormat::kCustomFilmType || m_longSide > 0;
}

double CFilmFormat::FocalLength(double fieldOfView) const
{
    if (!HasFilmSize()) return 0;
    Vantor::CLens lens = LensOfKind(m_fisheye);
    // The angle has to be set before a focal length is asked for, since the lens derives it from
    // its current field of view.
    lens.SetFieldOfView(fieldOfView);
    if (m_filmType == FilmFormat::kCustomFilmType) return lens.GetFocalLengthForWidth(m_longSide);
    return lens.GetFocalLengthForFilm(m_filmType);
}

double CFilmFormat::FieldOfView(double focalLength) const
{
    if (!HasFilmSize()) return 0;
    // Stock formats are converted by m_longSide here too, not by film type, so the constructor
    // needs the real long side for them as well.
    return LensOfKind(m_fisheye).GetFieldOfView(focalLength, m_longSide);
}
