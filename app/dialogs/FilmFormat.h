// The film or sensor formats of the focal length dialogs and the conversion between the field of
// view and the focal length over a format.
//
// The format list shows film type 0 first, then type 9, then types 1 to 8 (8 is the custom format,
// whose size the user types). The size texts of a type are "%.2f" of its long side as the width and
// its short side as the height, except type 4, shown 42 x 56; the custom format has none.
//
// CFilmFormat converts through a lens of the chosen kind (full-frame fisheye or rectilinear): a
// stock format by its film type, the custom format by the long side the user gave. A custom format
// without a positive long side has no film size: nothing can be converted over it, and no focal
// length is valid for it.
#pragma once

#include <QString>

#include <cstdint>

namespace FilmFormat {

inline constexpr int32_t kCustomFilmType = 8;
inline constexpr int kFormatCount = 10;

// An index outside the list or a type the list does not hold: 0.
int32_t FilmTypeFromIndex(int index);
int IndexFromFilmType(int32_t filmType);
bool IsListedFilmType(int32_t filmType);

struct SSizeTexts {
    QString width;
    QString height;
};
SSizeTexts SizeTexts(int32_t filmType);
// The larger of the two texts' leading numbers ("C" locale; 0 for none).
double LongSide(const QString& width, const QString& height);

} // namespace FilmFormat

class CFilmFormat {
public:
    // The field of view (degrees) the lens kind allows at most.
    static double MaxFieldOfView(bool fisheye);
    // Limits of a focal length (mm) are this far outside the exact values.
    static constexpr double kTolerance = 0.01;

    CFilmFormat(bool fisheye, int32_t filmType, double longSide)
        : m_fisheye(fisheye), m_filmType(filmType), m_longSide(longSide)
    {
    }

    bool HasFilmSize() const;
    // The focal length (mm) for the field of view (degrees), clamped to the lens kind's range
    // first; 0 without a film size.
    double FocalLength(double fieldOfView) const;
    // The field of view (degrees) of the focal length (mm) over the long side; 0 without a film
    // size.
    double FieldOfView(double focalLength) const;
    // The focal lengths of the widest field of view (less the tolerance) and of 1 degree (plus the
    // tolerance).
    double LowerFocalLimit() const { return FocalLength(MaxFieldOfView(m_fisheye)) - kTolerance; }
    double UpperFocalLimit() const { return FocalLength(1) + kTolerance; }
    double MaxFieldOfView() const { return MaxFieldOfView(m_fisheye); }

private:
    bool m_fisheye;
    int32_t m_filmType;
    double m_longSide;
};
