// CDlgImageComments: the metadata tags of an image file (template 257): the file's name (1049) and
// a read-only table (1399) with one row per tag value, in the order of the tag ids and, within an
// id, of its values: the id as text (EXIF:36867), the tag's name and the value as text. The
// columns take 15 % and 25 % of the table's width less 5 pixels, the value the rest. Rows are
// selected whole. The dialog changes nothing.
//
// Use: construct with the file information (copied), run through the user-interface service.
// Main thread only.
#pragma once

#include "engine/bitmapio/BitmapFileInformation.h"

#include <QDialog>

#include <array>

class QTreeWidget;

namespace ImageCommentsControl {
inline constexpr int kOk = 1;
inline constexpr int kFileName = 1049;
inline constexpr int kTags = 1399;
} // namespace ImageCommentsControl

inline constexpr int kTemplateImageComments = 257;

// The widths of the id and name columns and of the value column for a table of the width.
std::array<int, 3> TagColumnWidths(int tableWidth);

class CDlgImageComments : public QDialog {
public:
    explicit CDlgImageComments(const Vantor::CBitmapFileInformation& information, QWidget* parent = nullptr);
    ~CDlgImageComments() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRows();
    void FitColumns();

    const Vantor::CBitmapFileInformation m_information;
    QTreeWidget* m_tags = nullptr;
};
