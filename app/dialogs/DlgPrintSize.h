// CDlgPrintSize: the scale of a sized print (template 176). It shows the image part's size in
// pixels (1141, 1144), the printer's resolution (1139, 1150), the printable page (1152, 1153) and
// which side of the page limits the print (1155); the user types the printed width (1145), the
// printed height (1146), the print resolution in dots per inch (1147) or the scale (1148), and
// the others follow (PrintSizeModel.h). Sizes are shown in the unit of the combo box 1154
// (centimetres, inches, printer dots; labels 1151, 1157, 1159), kept in the user's settings
// ("Settings\Units" "printer units", read and clamped to 0..2 and written back at once). The
// radio buttons 1356 and 1357 choose one print job or a job per page.
//
// Leaving an edit with the scale out of range brings it into range (10201); leaving an emptied
// size sets the scale back to 1 (10200). OK refuses a scale outside 0.1 to the maximum (10383).
// Texts written from code do not count as typed.
//
// Use: construct with the setup, run through the user-interface service; after QDialog::Accepted
// read GetScale and GetRadioChoice. Main thread only.
#pragma once

#include "app/dialogs/PrintSizeModel.h"
#include "app/widgets/DialogWithValidation.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace PrintSizeControl {
inline constexpr int kOk = 1;
inline constexpr int kPrinterDpiX = 1139;
inline constexpr int kImageWidth = 1141;
inline constexpr int kImageHeight = 1144;
inline constexpr int kPrintedWidth = 1145;
inline constexpr int kPrintedHeight = 1146;
inline constexpr int kResolution = 1147;
inline constexpr int kScale = 1148;
inline constexpr int kPrinterDpiY = 1150;
inline constexpr int kPageUnit = 1151;
inline constexpr int kPageWidth = 1152;
inline constexpr int kPageHeight = 1153;
inline constexpr int kUnit = 1154;
inline constexpr int kLimitingSide = 1155;
inline constexpr int kPrintedWidthUnit = 1157;
inline constexpr int kPrintedHeightUnit = 1159;
inline constexpr int kOneJob = 1356;
inline constexpr int kJobPerPage = 1357;
} // namespace PrintSizeControl

inline constexpr int kTemplatePrintSize = 176;
inline constexpr char kPrinterUnitsSection[] = "Settings\\Units";
inline constexpr char kPrinterUnitsValue[] = "printer units";
inline constexpr int kPrintSizeFieldLength = 8;

class CDlgPrintSize : public CDialogWithValidation {
public:
    // radioChoice: 0 one print job, 1 a job per page.
    CDlgPrintSize(const PrintSize::SSetup& setup, int radioChoice, QWidget* parent = nullptr);
    ~CDlgPrintSize() override;

    double GetScale() const { return m_model.GetScale(); }
    int GetRadioChoice() const;
    const PrintSize::CModel& GetModel() const { return m_model; }

    bool ValidateControl(int id, QWidget* control, QString* message) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout(int radioChoice);
    QLineEdit* AddEdit(int id, PrintSize::EField field);
    void OnUnitChanged();
    void OnLeft(PrintSize::EField field);
    // The model's texts into the controls, and the edits' texts into the model.
    void ShowTexts();
    void ReadEdits();

    PrintSize::CModel m_model;
    std::array<QLineEdit*, 4> m_edits{};
    std::array<QLabel*, 3> m_unitLabels{};
    QLabel* m_pageWidth = nullptr;
    QLabel* m_pageHeight = nullptr;
    QComboBox* m_unit = nullptr;
    QRadioButton* m_jobPerPage = nullptr;
};
