// An image window of the tests: a real QMdiSubWindow in the frame's MDI area around a bitmap viewer
// that shows the image's bitmap when it holds one. Loading does nothing unless the test scripts it;
// the window records what the frame asked of it. The window leaves the frame's list whenever its
// sub-window goes.
#pragma once

#include "app/desktop/ImageWindow.h"
#include "app/desktop/MainFrame.h"
#include "app/widgets/BitmapViewer.h"
#include "engine/foundation/Error.h"
#include "engine/project/Image.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPainter>
#include <QPointer>

#include <functional>

namespace FrameTesting {

// Markers as plain red dots with the tip at the hot spot.
class CFakeViewer final : public CBitmapViewer {
protected:
    QPixmap GetMarkerBitmap(int32_t, bool) const override
    {
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setBrush(QColor(230, 40, 40));
        painter.drawEllipse(BitmapViewerGeometry::kMarkerHotSpot, 5, 5);
        return icon;
    }
};

class CFakeImageWindow final : public IImageWindow {
public:
    explicit CFakeImageWindow(CMainFrame& frame) : m_frame(frame) {}
    CFakeImageWindow(const CFakeImageWindow&) = delete;
    CFakeImageWindow& operator=(const CFakeImageWindow&) = delete;

    void SetImage(Vantor::CImage* image, bool resultTitle, bool groupMember) override
    {
        m_image = image;
        m_resultTitle = resultTitle;
        m_groupMember = groupMember;
    }
    bool ShowInWindow(Vantor::CProgressNotifier&, Vantor::CError& error, const QRect* rectangle) override
    {
        ++loads;
        if (load && !load(error)) return false;
        auto* viewer = new CFakeViewer;
        viewer->SetCentreWhenSmaller(true);
        if (m_image->HasBitmap()) viewer->SetBitmap(m_image->GetBitmap(nullptr, error));
        m_viewer = viewer;
        m_subWindow = m_frame.MdiArea()->addSubWindow(viewer);
        QObject::connect(m_subWindow, &QObject::destroyed, &m_context, [this] { m_frame.RemoveImageWindow(this); });
        if (rectangle) m_subWindow->setGeometry(*rectangle);
        UpdateTitle();
        m_subWindow->show();
        m_frame.MdiArea()->setActiveSubWindow(m_subWindow);
        viewer->ZoomToFit();
        return true;
    }

    Vantor::CImage* GetImage() const override { return m_image.Get(); }
    bool IsGroupMember() const override { return m_groupMember; }
    QMdiSubWindow* GetFrameWindow() const override { return m_subWindow; }
    CBitmapViewer* GetViewer() const override { return m_viewer; }
    bool AskSaveModified(int, const QString*) override
    {
        ++saveQuestions;
        return saveAnswer;
    }
    bool SaveImageAs(int) override
    {
        ++saveDialogs;
        return saveAsAnswer;
    }
    bool IsModified() const override { return m_modified; }
    void SetModifiedFlag(bool modified) override { m_modified = modified; }
    void SetStateCopy(const Vantor::CSmartPtr<Vantor::CImage::CImageState>& state) override { stateCopy = state; }
    void UpdateTitle() override
    {
        if (m_subWindow) m_subWindow->setWindowTitle(Title());
    }
    // The image's flags as markers (locations count y from the bottom).
    void RebuildMarkers() override
    {
        ++markerRebuilds;
        if (!m_viewer || !m_image) return;
        Vantor::FlagLocationList locations;
        m_image->GetFlagLocations(locations);
        std::vector<Vantor::CDoublePoint> positions;
        const double height = m_image->GetRotatedSize().y;
        for (const Vantor::CFlagLocationRef& location : locations)
            positions.push_back({location.location->GetX(), height - location.location->GetY()});
        m_viewer->SetMarkers(std::move(locations), std::move(positions));
    }
    void UpdateOverlay() override { ++overlayUpdates; }
    void UpdateAllViews() override { ++viewUpdates; }
    void DestroyWindow() override
    {
        ++destroyed;
        if (m_subWindow) delete m_subWindow.data();
        else m_frame.RemoveImageWindow(this);
    }

    SImageWindowState GetWindowState() const override { return windowState; }
    void SetWindowState(const SImageWindowState& state, bool withBitmap) override
    {
        windowState.stateCopy = state.stateCopy;
        windowState.scale = state.scale;
        if (withBitmap) windowState.bitmap = state.bitmap;
        ++stateRestores;
    }
    bool ReloadImage(Vantor::CProgressNotifier&, Vantor::CError& error) override
    {
        ++reloads;
        return !reload || reload(error);
    }

    bool IsResultTitle() const { return m_resultTitle; }
    // The image's number as text ("B3"), "(unsaved)" for the result.
    QString Title() const
    {
        if (m_resultTitle) return QStringLiteral("(unsaved)");
        return m_image ? QString::fromUtf8(m_image->GetImageNumber().GetText()) : QString();
    }

    // Runs first when the window loads; false fails the load (the reasons in the report).
    std::function<bool(Vantor::CError&)> load;
    bool saveAnswer = true;
    bool saveAsAnswer = false; // the save-as dialog saved the image
    int loads = 0;
    int saveQuestions = 0;
    int saveDialogs = 0;
    int markerRebuilds = 0;
    int overlayUpdates = 0;
    int viewUpdates = 0;
    int destroyed = 0;
    Vantor::CSmartPtr<Vantor::CImage::CImageState> stateCopy;
    // Runs when the window loads again after a turn (it may throw); false fails the load.
    std::function<bool(Vantor::CError&)> reload;
    SImageWindowState windowState;
    int reloads = 0;
    int stateRestores = 0;

private:
    CMainFrame& m_frame;
    QObject m_context; // ends the sub-window's notice with this window
    Vantor::CSmartPtr<Vantor::CImage> m_image;
    bool m_resultTitle = false;
    bool m_groupMember = false;
    bool m_modified = false;
    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<CFakeViewer> m_viewer;
};

} // namespace FrameTesting
