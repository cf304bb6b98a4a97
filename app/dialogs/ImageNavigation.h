// The image choice shared by the lens creator and the distortion dialog: buttons to the neighbour
// image in the grid (up, down, left, right: 1272, 1274, 1275, 1273), to the first image (1277),
// and to the image whose number is typed into 1276 (1278, enabled by any change of the text). The
// current index is the dialog's process-wide one; show is called after it changed. A typed number
// the project does not have puts the current image's number back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;

namespace Vantor {
class CProject;
}

namespace ImageNavigationControl {
inline constexpr int kUp = 1272;
inline constexpr int kRight = 1273;
inline constexpr int kDown = 1274;
inline constexpr int kLeft = 1275;
inline constexpr int kNumber = 1276;
inline constexpr int kFirst = 1277;
inline constexpr int kGo = 1278;
} // namespace ImageNavigationControl

inline constexpr int kImageNumberLength = 4;

// The image's number text (plain form); empty when the project has no such image.
QString GetImageNumberText(const Vantor::CProject& project, int32_t index);
// The index of the image the text names (row letters and column in a several-row panorama, else a
// plain number); -1 when none.
int32_t FindImageByText(const Vantor::CProject& project, const QString& text);
// The current index, or 0 when the project has no image there; the number text of that image.
int32_t CheckCurrentImage(const Vantor::CProject& project, int32_t& current);

class CImageNavigation {
public:
    // The number edit and Go button are the dialog's; the edit is given the current image's number.
    // show runs after the current index changed.
    CImageNavigation(Vantor::CProject& project, int32_t& current, QLineEdit* edit, QPushButton* go,
                     std::function<void()> show);

    void OnDirection(int32_t direction);
    void OnFirst();
    void OnGo();
    void OnTextChanged();

private:
    void SetCurrent(int32_t index);

    Vantor::CProject& m_project;
    int32_t& m_current;
    QPointer<QLineEdit> m_edit;
    QPointer<QPushButton> m_go;
    std::function<void()> m_show;
};

// The pictures of the dialogs' tool buttons (bitmaps of the language bundle).
namespace DistortionBitmap {
inline constexpr int32_t kUp = 11270;
inline constexpr int32_t kDown = 11271;
inline constexpr int32_t kLeft = 11272;
inline constexpr int32_t kRight = 11273;
inline constexpr int32_t kFirst = 11274;
inline constexpr int32_t kZoomOut = 11275;
inline constexpr int32_t kZoomIn = 11276;
inline constexpr int32_t kZoomToFit = 11277;
inline constexpr int32_t kNextMarker = 11278;
inline constexpr int32_t kPreviousMarker = 11279;
} // namespace DistortionBitmap

class QToolButton;
// A tool button numbered id showing the bundle's bitmap, with the tip; clicked runs action (if any).
QToolButton* MakeBitmapButton(QWidget* parent, int id, int32_t bitmap, const QString& tip, std::function<void()> action);
// The five image buttons and the number edit with its Go button, numbered, laid out in a cross
// with the first-image button; navigation receives the object they drive (its arguments as
// CImageNavigation's).
class QGridLayout;
QGridLayout* MakeImageNavigationControls(QWidget* dialog, int templateId, int firstTextItem, Vantor::CProject& project,
                                         int32_t& current, std::function<void()> show,
                                         std::unique_ptr<CImageNavigation>& navigation);
