// The second question of a new lens calibration or panorama project.
//
// CDlgLensWizardSubtype (template 131): how the photographs are arranged (radio group from 1087:
// 0 one row, 1 one column; 0 at the start) and how many there are (radio group from 1021: 0 two,
// 1 three; 1 at the start).
// CPanoramaSubtype (template 155): the panorama's shape (radio group from 1087: 0 one row,
// 1 one column, 2 several rows; 0 at the start).
// The choices are read after OK; each is the index of the checked button of its group.
#pragma once

#include <QDialog>

class QButtonGroup;

namespace ProjectSubtypeControl {
inline constexpr int kFirstArrangement = 1087; // 1087, 1088 (1089 the panorama's third)
inline constexpr int kFirstImageCount = 1021;  // 1021, 1022
} // namespace ProjectSubtypeControl

inline constexpr int kTemplateLensWizardSubtype = 131;
inline constexpr int kTemplatePanoramaSubtype = 155;

class CDlgLensWizardSubtype : public QDialog {
public:
    explicit CDlgLensWizardSubtype(QWidget* parent = nullptr);

    int GetArrangement() const;
    int GetImageCountChoice() const;

private:
    QButtonGroup* m_arrangement;
    QButtonGroup* m_imageCount;
};

class CPanoramaSubtype : public QDialog {
public:
    explicit CPanoramaSubtype(QWidget* parent = nullptr);

    int GetSubtype() const;

private:
    QButtonGroup* m_subtype;
};
