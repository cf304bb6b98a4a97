// CDlgImageSize: the new size of an image before it is scaled (template 169). Width (1128) and
// height (1131) keep the image's proportions: typing one sets the other. Each is in pixels or in
// percent of the size at the start, as its combo box says (1133 width, 1134 height: 0 pixels,
// 1 percent); the pixel format (1137) and the memory the image will take (1135) are shown below.
//
// A field that holds no whole number yet (empty while typing) changes nothing. OK checks the
// height, then the width: whole numbers from 1 to the application's largest image height and
// width (10384). Texts written from code do not count as typed.
//
// Use: construct with the image's size and pixel kind, run through the user-interface service;
// after QDialog::Accepted read GetCurrentWidth and GetCurrentHeight (pixels). Main thread only.
#pragma once

#include "app/dialogs/ImageSizeModel.h"
#include "app/widgets/DialogWithValidation.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ImageSizeControl {
inline constexpr int kOk = 1;
inline constexpr int kWidth = 1128;
inline constexpr int kHeight = 1131;
inline constexpr int kWidthUnit = 1133;
inline constexpr int kHeightUnit = 1134;
inline constexpr int kMemory = 1135;
inline constexpr int kPixelFormat = 1137;
} // namespace ImageSizeControl

inline constexpr int kTemplateImageSize = 169;

class CDlgImageSize : public CDialogWithValidation {
public:
    // The limits of the checks are the application's largest image width and height.
    CDlgImageSize(int width, int height, int32_t pixelKind, QWidget* parent = nullptr);
    ~CDlgImageSize() override;

    // The new size in pixels.
    double GetCurrentWidth() const { return m_model.CurrentWidth(); }
    double GetCurrentHeight() const { return m_model.CurrentHeight(); }

    bool ValidateControl(int id, QWidget* control, QString* message) override;

private:
    void BuildLayout(int32_t pixelKind);
    QComboBox* AddUnitCombo(int id);
    void OnEdited(bool width);
    void OnUnitChanged(bool width);
    // The fields, units and memory text from the model.
    void ShowValues();

    ImageSize::CModel m_model;
    int m_maximumWidth;
    int m_maximumHeight;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QComboBox* m_widthUnit = nullptr;
    QComboBox* m_heightUnit = nullptr;
    QLabel* m_memory = nullptr;
};
