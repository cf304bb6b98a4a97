// The arithmetic and texts of the print size dialog. Scale 1 makes the image fill the printable
// page in the side that limits it; the printed width, the printed height, the print resolution
// (dots per inch) and the scale follow each other: typing one changes the scale in proportion and
// shows the others again. Printed sizes are shown in centimetres (inches x 2.54), inches or
// printer dots. Numbers are read like the C library's atof and written in the "C" locale.
//
// The texts are those of the dialog's controls; the dialog copies them to and from its widgets.
// Plain values, no widgets.
#pragma once

#include <QString>

#include <cstdint>

namespace PrintSize {

enum EUnit : int { kCentimetres = 0, kInches = 1, kDots = 2 };
// The four edits.
enum EField : int { kPrintedHeight = 0, kScale = 1, kPrintedWidth = 2, kResolution = 3 };
// What leaving an edit did: nothing; the scale was brought into its range (10201, focus to the
// scale); a size of 0 set the scale back to 1 (10200, focus back to the field).
enum class ELeave { Kept, Clamped, Reset };

inline constexpr double kCentimetresPerInch = 2.54;
inline constexpr double kMinimumScale = 0.1;
// Leaving the printed height allows smaller scales than the other fields.
inline constexpr double kMinimumScaleFromHeight = 0.01;

inline constexpr int32_t kMessageInches = 10197;
inline constexpr int32_t kMessageCentimetres = 10198;
inline constexpr int32_t kMessageDots = 10199;
inline constexpr int32_t kMessageSizeZero = 10200;
inline constexpr int32_t kMessageScaleRange = 10201;
inline constexpr int32_t kMessageWidthLimits = 10202;
inline constexpr int32_t kMessageHeightLimits = 10203;

// The caller's print: printer resolution, page, the part of the image printed, scale limits.
struct SSetup {
    int printerDpiX = 0;
    int printerDpiY = 0;
    bool fitToWidth = true; // the page width limits the image, else its height
    double maximumScale = 1;
    double scale = 1;
    double pageWidthInches = 0;
    double pageHeightInches = 0;
    double pageWidthDots = 0;
    double pageHeightDots = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // the image rectangle in pixels
};

// The texts of the dialog's controls.
struct STexts {
    QString imageWidth, imageHeight;          // 1141, 1144
    QString printerDpiX, printerDpiY;         // 1139, 1150
    QString pageWidth, pageHeight;            // 1152, 1153
    QString unitLabel;                        // 1151, 1157, 1159
    QString limitingSide;                     // 1155
    QString fields[4];                        // by EField: 1146, 1148, 1145, 1147
};

// A stored unit within 0 to 2.
int ClampUnit(int32_t stored);
// A length in inches as shown in the unit: "%.2f" of centimetres or inches, or "%i" of the dots
// (inches x dotsPerInch, rounded).
QString LengthText(double inches, double dotsPerInch, int unit);

class CModel {
public:
    CModel(const SSetup& setup, int unit);

    const STexts& Texts() const { return m_texts; }
    // The widgets' text of an edit (the dialog reads its controls).
    void SetFieldText(EField field, const QString& text) { m_texts.fields[field] = text; }
    double GetScale() const { return m_scale; }
    double GetMaximumScale() const { return m_setup.maximumScale; }
    double GetResolution() const { return m_resolution; }
    int GetUnit() const { return m_unit; }

    // A new unit: labels, printed sizes and page texts in it.
    void SetUnit(int unit);
    // The user typed into an edit: the scale follows (a text reading 0 changes nothing).
    void TextEdited(EField field, const QString& text);
    // The user left an edit.
    ELeave Left(EField field);

private:
    double ImageWidth() const { return double(m_setup.right) - m_setup.left; }
    double ImageHeight() const { return double(m_setup.bottom) - m_setup.top; }
    void ShowResolution();
    // The printed width or height at the resolution last shown.
    void ShowPrintedWidth();
    void ShowPrintedHeight();
    // The resolution, then both printed sizes at it; ShowFromScale shows the scale too.
    void ShowPrintedSizes();
    void ShowFromScale();
    void ShowPageTexts();
    void ShowScale();
    void ShowUnitLabel();

    SSetup m_setup;
    double m_scale;
    double m_resolution = 0;
    double m_previous[4] = {};
    int m_unit;
    STexts m_texts;
};

} // namespace PrintSize
