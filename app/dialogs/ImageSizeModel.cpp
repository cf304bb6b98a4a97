/*
 * Holds the state of a resize form: two sides with their original size, exact current size, unit
 * and the whole number shown. An edit of one side recomputes the other from the original
 * proportions, and memory follows from the exact sizes. Keeping these as doubles apart from the
 * shown field stops rounding from building up over edits and unit changes.
 */
#include "app/dialogs/ImageSizeModel.h"

#include "app/services/DlgOptOutMessage.h"
#include "engine/foundation/Messages.h"

#include <climits>
#include <cmath>
#include <string>

namespace ImageSize {

int BytesPerPixel(int32_t pixelKind)
{
    switch (pixelKind) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 6;
    // An unknown kind counts as 0 bytes, which makes every memory figure of the model 0.
    default: return 0;
    }
}

int32_t PixelFormatMessage(int32_t pixelKind)
{
    switch (pixelKind) {
    case 1: return kMessageGrey8;
    case 3: return kMessageGrey16;
    case 4: return kMessageColour16;
    default: return kMessageColour8;
    }
}

int RoundHalfUp(double value)
{
    // For example, 2.5 becomes 3 and 2.4 becomes 2. NaN and values beyond int are handled before
    // the cast, where converting them would be undefined.
    const double rounded = std::trunc(value + 0.5);
    if (std::isnan(rounded)) return 0;
    if (rounded <= double(INT_MIN)) return INT_MIN;
    if (rounded >= double(INT_MAX)) return INT_MAX;
    return int(rounded);
}

QString SizeText(double bytes)
{
    constexpr double kMebibyte = 1048576.0;
    constexpr double kGibibyte = 1073741824.0;
    // asprintf is not locale-aware: always a decimal point.
    if (bytes < kMebibyte) return QString::asprintf("%.1f ", bytes / 1024) + LoadResourceString(kMessageKilobytes);
    if (bytes < kGibibyte) return QString::asprintf("%.1f ", bytes / kMebibyte) + LoadResourceString(kMessageMegabytes);
    return QString::asprintf("%.1f ", bytes / kGibibyte) + LoadResourceString(kMessageGigabytes);
}

CModel::CModel(int width, int height, int32_t pixelKind) : m_bytesPerPixel(BytesPerPixel(pixelKind))
{
    m_width = {double(width), double(width), width, kPixels};
    m_height = {double(height), double(height), height, kPixels};
    m_initialMemory = double(width) * double(height) * m_bytesPerPixel;
}

void CModel::Edited(SSide& edited, SSide& other, int value, bool mayRedo)
{
    edited.field = value;
    // With 400 x 300 and a width of 50 percent, the sides become 200 and 150. A width of 200
    // pixels gives the same, and a height shown in percent then reads 200 / 400 * 100 = 50.
    if (edited.unit == kPercent) {
        edited.current = value * edited.initial / 100;
        other.current = value * other.initial / 100;
        other.field = other.unit == kPercent ? value : RoundHalfUp(other.current);
    } else {
        edited.current = value;
        other.current = value / edited.initial * other.initial;
        other.field = RoundHalfUp(other.unit == kPercent ? value / edited.initial * 100 : other.current);
    }
    // The other side must not show 0, so it is set to 1 and the edited side follows. With 1000 x
    // 10, a width of 20 pixels gives a height of 0.2, shown as 0; the redo makes it 1 and the
    // width 100. Passing false limits this to one redo.
    if (other.field == 0 && mayRedo) Edited(other, edited, 1, false);
}

void CModel::WidthEdited(int value)
{
    Edited(m_width, m_height, value, true);
}

void CModel::HeightEdited(int value)
{
    Edited(m_height, m_width, value, true);
}

void CModel::SetUnit(SSide& side, int unit)
{
    side.unit = unit;
    // The exact size stays as it is and only its display is converted: 150 of 300 pixels reads 50
    // in percent.
    side.field = RoundHalfUp(unit == kPercent ? side.current / side.initial * 100 : side.current);
}

void CModel::SetWidthUnit(int unit)
{
    SetUnit(m_width, unit);
}

void CModel::SetHeightUnit(int unit)
{
    SetUnit(m_height, unit);
}

double CModel::Memory() const
{
    return m_width.current * m_height.current * m_bytesPerPixel;
}

QString CModel::MemoryText() const
{
    const double memory = Memory();
    // Exact comparison works because an unchanged size repeats the constructor's multiplication on
    // the same doubles.
    if (memory == m_initialMemory) return SizeText(memory);
    std::string text;
    Vantor::FormatMessageText(text, kMessageNewMemory, SizeText(memory).toStdString(),
                              SizeText(m_initialMemory).toStdString());
    return QString::fromStdString(text);
}

} // namespace ImageSize
