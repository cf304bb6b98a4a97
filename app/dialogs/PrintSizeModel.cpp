/*
 * Keeps the print size texts consistent by deriving them from one number, m_scale. An edit changes
 * the scale in proportion, and the Show methods then write the dependent texts into m_texts. The
 * resolution has to be computed first, because both printed sizes divide by it. TextEdited applies
 * no limits while the user types; Left brings the scale into range when the field is left.
 */
#include "app/dialogs/PrintSizeModel.h"

#include "app/dialogs/ImageSizeModel.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/FieldChecks.h"

#include <algorithm>

namespace PrintSize {

namespace {

using ImageSize::RoundHalfUp;

QString IntText(double value)
{
    return QString::number(RoundHalfUp(value));
}

// asprintf is not locale-aware: always a decimal point.
QString TwoDecimals(double value)
{
    return QString::asprintf("%.2f", value);
}

// A length shown in the unit: "%.2f" of the centimetres or inches, or "%i" of the dots (rounded).
QString UnitText(double inches, double dots, int unit)
{
    switch (unit) {
    case kCentimetres: return TwoDecimals(inches * kCentimetresPerInch);
    case kInches: return TwoDecimals(inches);
    default: return IntText(dots);
    }
}

} // namespace

int ClampUnit(int32_t stored)
{
    // Values outside the range go to the nearest unit: -1 becomes centimetres, 7 becomes dots.
    return std::clamp<int32_t>(stored, kCentimetres, kDots);
}

QString LengthText(double inches, double dotsPerInch, int unit)
{
    return UnitText(inches, inches * dotsPerInch, unit);
}

// The setup needs a nonzero scale, image size and page size in inches, because the Show methods
// divide by them.
CModel::CModel(const SSetup& setup, int unit) : m_setup(setup), m_scale(setup.scale), m_unit(ClampUnit(unit))
{
    m_texts.imageWidth = IntText(ImageWidth());
    m_texts.imageHeight = IntText(ImageHeight());
    m_texts.printerDpiX = QString::number(setup.printerDpiX);
    m_texts.printerDpiY = QString::number(setup.printerDpiY);
    ShowPageTexts();
    ShowUnitLabel();
    ShowFromScale();
    m_texts.limitingSide = LoadResourceString(setup.fitToWidth ? kMessageWidthLimits : kMessageHeightLimits);
}

void CModel::ShowResolution()
{
    // The limiting side fills scale times the page: 3000 pixels at scale 0.5 on a 10 inch page
    // give 3000 / (0.5 x 10) = 600 dots per inch, and so a printed width of 5 inches.
    m_resolution = m_setup.fitToWidth ? ImageWidth() / (m_scale * m_setup.pageWidthInches)
                                      : ImageHeight() / (m_scale * m_setup.pageHeightInches);
    m_texts.fields[kResolution] = IntText(m_resolution);
}

void CModel::ShowPrintedWidth()
{
    const double inches = ImageWidth() / m_resolution;
    m_previous[kPrintedWidth] = inches;
    m_texts.fields[kPrintedWidth] = LengthText(inches, m_setup.pageWidthDots / m_setup.pageWidthInches, m_unit);
}

void CModel::ShowPrintedHeight()
{
    const double inches = ImageHeight() / m_resolution;
    m_previous[kPrintedHeight] = inches;
    m_texts.fields[kPrintedHeight] = LengthText(inches, m_setup.pageHeightDots / m_setup.pageHeightInches, m_unit);
}

void CModel::ShowPrintedSizes()
{
    ShowResolution();
    ShowPrintedWidth();
    ShowPrintedHeight();
}

void CModel::ShowFromScale()
{
    ShowPrintedSizes();
    ShowScale();
}

void CModel::ShowPageTexts()
{
    m_texts.pageWidth = UnitText(m_setup.pageWidthInches, m_setup.pageWidthDots, m_unit);
    m_texts.pageHeight = UnitText(m_setup.pageHeightInches, m_setup.pageHeightDots, m_unit);
}

void CModel::ShowScale()
{
    m_texts.fields[kScale] = TwoDecimals(m_scale);
}

void CModel::ShowUnitLabel()
{
    m_texts.unitLabel = LoadResourceString(m_unit == kCentimetres ? kMessageCentimetres
                                      : m_unit == kInches    ? kMessageInches
                                                             : kMessageDots);
}

void CModel::SetUnit(int unit)
{
    m_unit = ClampUnit(unit);
    ShowUnitLabel();
    // The scale stays; the printed sizes are only written anew in the new unit.
    ShowPrintedSizes();
    ShowPageTexts();
}

void CModel::TextEdited(EField field, const QString& text)
{
    const double old = LeadingDouble(m_texts.fields[field]);
    // The ratio is taken against the text being replaced. One reading 0 keeps the earlier number,
    // so going from 10.00 through an empty field to 8 still multiplies the scale by 0.8.
    if (old != 0) m_previous[field] = old;
    m_texts.fields[field] = text;
    const double value = LeadingDouble(text);
    const double previous = m_previous[field];
    if (value == 0 || previous == 0) return;
    switch (field) {
    // The typed field itself is not rewritten, so the user's text stays as entered.
    case kPrintedHeight:
        m_scale = value * m_scale / previous;
        ShowResolution();
        ShowPrintedWidth();
        ShowScale();
        break;
    case kPrintedWidth:
        m_scale = value * m_scale / previous;
        ShowResolution();
        ShowPrintedHeight();
        ShowScale();
        break;
    case kScale:
        m_scale = value * m_scale / previous;
        ShowPrintedSizes();
        break;
    case kResolution:
        // The pixels are fixed, so resolution and scale are inverse: 300 to 600 halves the scale.
        m_scale = previous * m_scale / value;
        ShowFromScale();
        break;
    }
}

ELeave CModel::Left(EField field)
{
    const double maximum = m_setup.maximumScale;
    if (field == kScale) {
        const double typed = LeadingDouble(m_texts.fields[kScale]);
        // The text is tested as well as m_scale, because TextEdited ignores a text reading 0 and
        // leaves the old scale in place.
        if (typed >= kMinimumScale && m_scale <= maximum) return ELeave::Kept;
        m_scale = typed < kMinimumScale ? kMinimumScale : maximum;
        ShowFromScale();
        return ELeave::Clamped;
    }
    const double minimum = field == kPrintedHeight ? kMinimumScaleFromHeight : kMinimumScale;
    if (m_scale < minimum || m_scale > maximum) {
        m_scale = m_scale < minimum ? minimum : maximum;
        ShowFromScale();
        return ELeave::Clamped;
    }
    // A typed 0 or an emptied field left m_scale unchanged and in range, so it is caught only
    // here, by its text.
    if (LeadingDouble(m_texts.fields[field]) != 0) return ELeave::Kept;
    m_scale = 1;
    ShowFromScale();
    return ELeave::Reset;
}

} // namespace PrintSize
