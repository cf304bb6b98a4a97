// CDlgProjectType: the first question of a new project (template 114): which kind of project, one
// radio button a row in a group (1250), with the row's description (1024) and a 412 x 188 picture
// (bundle bitmap of the row) beside it. Row 0 (panorama) is chosen at the start. The row of kind 16
// is never offered: its button is disabled and hidden, and the layout closes the gap. The kind of
// the chosen row (a project family bit, ProjectType.h) is read after OK.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;

namespace ProjectTypeControl {
inline constexpr int kPanorama = 1048;
inline constexpr int kLensWizard = 1090;
inline constexpr int kMosaic = 1006;
inline constexpr int kNotOffered = 1008;
inline constexpr int kBatchCropping = 1012;
inline constexpr int kDescription = 1024;
inline constexpr int kGroup = 1250;
} // namespace ProjectTypeControl

inline constexpr int kTemplateProjectType = 114;
// The kind of the row that is never offered.
inline constexpr int kProjectTypeKindNotOffered = 16;

struct SProjectTypeRow {
    int radio;
    int32_t description; // message
    int32_t bitmap;
    int kind;            // a project family bit, or kProjectTypeKindNotOffered
    bool offered;
};

// The rows in the order of their buttons.
extern const std::array<SProjectTypeRow, 5> kProjectTypeRows;

class CDlgProjectType : public QDialog {
public:
    explicit CDlgProjectType(QWidget* parent = nullptr);

    int GetSelectedRow() const { return m_selectedRow; }
    int GetSelectedKind() const { return m_kind; }
    // The chosen row's picture; null when the bundle lacks it.
    const QPixmap& GetPicture() const { return m_bitmap; }

    // A click on a row's button: takes the chosen row, its kind, description and picture.
    void OnRowClicked();

private:
    QButtonGroup* m_rows;
    QLabel* m_description;
    QLabel* m_picture;
    int m_selectedRow = 0;
    int m_kind = 0;
    QPixmap m_bitmap;
};
