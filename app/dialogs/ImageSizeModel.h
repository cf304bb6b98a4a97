// The arithmetic of the image size dialog: width and height stay in the image's proportions; each
// field holds its side in pixels or in percent of the size at the start, and the other side
// follows a typed field. A side that would round to 0 becomes 1 and the other side follows it
// instead. Also the memory the image takes at the new size. Plain values, no widgets.
#pragma once

#include <QString>

#include <cstdint>

namespace ImageSize {

enum EUnit : int { kPixels = 0, kPercent = 1 };

inline constexpr int32_t kMessageGrey8 = 10195;
inline constexpr int32_t kMessageGrey16 = 10207;
inline constexpr int32_t kMessageColour8 = 10566;
inline constexpr int32_t kMessageColour16 = 10567;
inline constexpr int32_t kMessageKilobytes = 10217;
inline constexpr int32_t kMessageMegabytes = 10251;
inline constexpr int32_t kMessageGigabytes = 10568;
inline constexpr int32_t kMessageNewMemory = 10569;

// Bytes of one pixel without its alpha: kinds 1 to 4 give 1, 3, 2, 6; any other 0.
int BytesPerPixel(int32_t pixelKind);
// The message naming the pixel format of the kind.
int32_t PixelFormatMessage(int32_t pixelKind);
// Adds 0.5 and truncates, within the int range (not a number: 0).
int RoundHalfUp(double value);
// The bytes in KB below 1 MiB, in MB below 1 GiB, else in GB, with one decimal ("C" locale).
QString SizeText(double bytes);

class CModel {
public:
    // The image's size in pixels at the start; both fields in pixels.
    CModel(int width, int height, int32_t pixelKind);

    // A field was typed: its side takes the value (in its unit) and the other side follows.
    void WidthEdited(int value);
    void HeightEdited(int value);
    // A side's unit changed: its field shows the current size in that unit.
    void SetWidthUnit(int unit);
    void SetHeightUnit(int unit);

    int WidthField() const { return m_width.field; }
    int HeightField() const { return m_height.field; }
    int WidthUnit() const { return m_width.unit; }
    int HeightUnit() const { return m_height.unit; }
    // The new size in pixels.
    double CurrentWidth() const { return m_width.current; }
    double CurrentHeight() const { return m_height.current; }
    double InitialMemory() const { return m_initialMemory; }
    double Memory() const;
    // The memory at the start, or message 10569 with the new and the starting memory.
    QString MemoryText() const;

private:
    struct SSide {
        double initial = 0;
        double current = 0;
        int field = 0;
        int unit = kPixels;
    };
    // The edited side takes the value; the other follows (once more from 1 when it came out 0).
    static void Edited(SSide& edited, SSide& other, int value, bool mayRedo);
    static void SetUnit(SSide& side, int unit);

    SSide m_width;
    SSide m_height;
    int m_bytesPerPixel = 0;
    double m_initialMemory = 0;
};

} // namespace ImageSize
