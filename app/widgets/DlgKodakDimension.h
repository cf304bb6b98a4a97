// CDlgKodakDimension: the choice of one stored size of an image file that stores several (template
// 130): the file name (1049), a combo box of the stored sizes in the file's order (1019, message
// 10068 with width and height) and the memory the chosen size takes in kilobytes (1018, message
// 10129): width x height x bits per pixel / 8 / 1024, truncated, in 64 bits. The file must store
// at least one size. Runs through the user-interface service; GetSelectedSize after OK.
#pragma once

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;

inline constexpr int kTemplateStoredResolution = 130;
inline constexpr int kControlStoredSizeFile = 1049;
inline constexpr int kControlStoredSizes = 1019;
inline constexpr int kControlStoredSizeMemory = 1018;
inline constexpr int32_t kMessageStoredSize = 10068;
inline constexpr int32_t kMessageStoredSizeMemory = 10129;

// The kilobytes a bitmap of the size and depth takes.
int64_t StoredSizeKilobytes(Vantor::CIntPoint size, int32_t bitsPerPixel);

class CDlgKodakDimension : public QDialog {
public:
    CDlgKodakDimension(const std::string& path, const Vantor::CBitmapFileInformation& information,
                       QWidget* parent = nullptr);

    Vantor::CIntPoint GetSelectedSize() const;
    int GetSelectedIndex() const { return m_selected; }

private:
    void OnSelectionChanged(int index);

    const Vantor::CBitmapFileInformation& m_information;
    int m_selected = 0;
    QComboBox* m_sizes;
    QLabel* m_memory;
};
