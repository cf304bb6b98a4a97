/*
 * Fits a lens's distortion from markers the user places on a photograph. The constructor creates
 * the finder view, builds the layout around it and shows the remembered image; the navigation
 * controls call back when another image is to be shown. On OK the marker positions go from the
 * view into a matrix, from there through the optimizer, and its distortion and misalignment end up
 * in the caller's lens. Two file-level variables carry the image index and the state of the box
 * from one dialog to the next.
 */
#include "app/dialogs/DlgLensCreator.h"

#include "app/dialogs/DistortionFinderView.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/WaitCursor.h"
#include "engine/alignment/DistortionOptimizer.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LensCreatorControl;

namespace {

int32_t g_currentImage = 0;
int g_fullFrameFisheye = 0;

QString Text(int item)
{
    return DialogText(kTemplateLensCreator, item);
}

} // namespace

int32_t CDlgLensCreator::GetCurrentImage()
{
    return g_currentImage;
}

void CDlgLensCreator::ResetRemembered()
{
    g_currentImage = 0;
    g_fullFrameFisheye = 0;
}

CDlgLensCreator::CDlgLensCreator(Vantor::CLens& lens, Vantor::CProject& project, QWidget* parent,
                                 ProgressHandlerSource progress)
    : QDialog(parent), m_lens(lens), m_project(&project)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateLensCreator));
    setWindowTitle(Text(0));
    // The remembered index may come from a dialog run on another project, so it goes through this
    // check before the navigation and the view use it.
    CheckCurrentImage(project, g_currentImage);
    // The view must exist before BuildLayout, which places it and sets it up through m_view.
    m_view = new CDistortionFinderView(project, this);
    m_view->SetProgressSource(std::move(progress));
    BuildLayout();
    m_view->InitializeViewer();
    m_view->ShowImage(g_currentImage);
}

CDlgLensCreator::~CDlgLensCreator() = default;

void CDlgLensCreator::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(Text(1), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* body = new QHBoxLayout;
    SetControlId(m_view, kView);
    m_view->setObjectName(QStringLiteral("distortionFinder"));
    m_view->setFrameShape(QFrame::StyledPanel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setMinimumSize(600, 450);
    body->addWidget(m_view, 1);

    auto* side = new QVBoxLayout;
    // The callback carries no index: ShowCurrentImage reads g_currentImage again, so that variable
    // is the one link between the navigation and the view.
    side->addLayout(MakeImageNavigationControls(this, kTemplateLensCreator, 2, *m_project, g_currentImage,
                                                [this] { ShowCurrentImage(); }, m_navigation));
    auto* tools = new QHBoxLayout;
    tools->addWidget(MakeBitmapButton(this, kZoomIn, DistortionBitmap::kZoomIn, Text(9), [this] { m_view->ZoomIn(); }));
    tools->addWidget(
        MakeBitmapButton(this, kZoomOut, DistortionBitmap::kZoomOut, Text(10), [this] { m_view->ZoomOutToLimit(); }));
    tools->addWidget(
        MakeBitmapButton(this, kZoomToFit, DistortionBitmap::kZoomToFit, Text(11), [this] { m_view->ZoomToFit(); }));
    tools->addStretch(1);
    side->addLayout(tools);
    auto* markers = new QHBoxLayout;
    markers->addWidget(MakeBitmapButton(this, kPreviousMarker, DistortionBitmap::kPreviousMarker, Text(13),
                                        [this] { m_view->SelectPreviousMarker(); }));
    markers->addWidget(MakeBitmapButton(this, kNextMarker, DistortionBitmap::kNextMarker, Text(12),
                                        [this] { m_view->SelectNextMarker(); }));
    auto* reset = new QPushButton(Text(14), this);
    SetControlId(reset, kResetMarkers);
    // Qt makes push buttons in a dialog auto-default; switched off here, so Enter does not press
    // this button and reset the markers.
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [this] { m_view->ResetMarkers(); });
    markers->addWidget(reset);
    markers->addStretch(1);
    side->addLayout(markers);
    m_fisheye = new QCheckBox(Text(15), this);
    SetControlId(m_fisheye, kFisheye);
    m_fisheye->setChecked(g_fullFrameFisheye != 0);
    m_fisheye->setEnabled(false); // the fit is always the rectilinear one
    side->addWidget(m_fisheye);
    side->addStretch(1);
    body->addLayout(side);
    layout->addLayout(body, 1);
    layout->addWidget(CreateOkCancelButtons(this));
}

void CDlgLensCreator::ShowCurrentImage()
{
    m_view->ShowImage(g_currentImage);
}

void CDlgLensCreator::accept()
{
    g_fullFrameFisheye = m_fisheye->isChecked() ? 1 : 0;
    const QSize size = m_view->GetImageSize();
    // An empty size means the view has no picture, and the optimizer below needs a width and a
    // height. The return comes before the lens is touched.
    if (size.isEmpty()) {
        MessageBoxById(kMessageLensCreatorNoPicture, 0, EBoxIcon::Warning);
        return;
    }
    // One row for each line and one column for each point on it: twelve markers in four lines give
    // a matrix of 4 by 3.
    Vantor::CControlPointMatrix points(uint32_t(m_view->GetLineCount()), uint32_t(m_view->GetPointsPerLine()));
    // False stands for markers nobody has moved. There is nothing to fit then, so the lens is
    // reset and the dialog still ends accepted.
    if (!m_view->CopyMarkerPositions(points)) {
        m_lens.Reset();
        QDialog::accept();
        return;
    }
    Vantor::CDistortionOptimizer optimizer(size.width(), size.height());
    double cost;
    {
        // The inner block ends the wait cursor's life before a message box can open.
        CWaitCursor wait;
        cost = optimizer.Optimize(points, nullptr);
    }
    // Written as a negated "less than" so that a cost that is not a number is refused too; "cost
    // >= limit" would let it pass.
    if (!(cost < Vantor::kDistortionFitUnusable)) {
        MessageBoxById(kMessageLensCreatorFitFailed, 0, EBoxIcon::Warning);
        return;
    }
    // The reset has to come first, since it would wipe the fitted values if it ran after them. It
    // is also the first change to the lens on this path, which is why a failed fit leaves the lens
    // as it was.
    m_lens.Reset();
    m_lens.SetType(Vantor::ELensType::Rectilinear);
    m_lens.SetUnchanged(false);
    m_lens.GetDistortion() = optimizer.GetLensDistortion();
    m_lens.GetMisalignment() = optimizer.GetLensMisalignment();
    QDialog::accept();
}
