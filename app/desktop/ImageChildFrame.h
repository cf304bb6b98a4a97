// CImageChildFrame: the MDI child window of an image window, holding its CImageView. It stays
// hidden until the document shows it (CImageDoc::ShowInWindow). Commands route through the view,
// the document and the frame itself (32772 closes the window). Closing asks the document's save
// question; an exception while closing is counted (imageChildFrame), never passed on. On
// activation the view shows its crop size, on deactivation the crop-size pane goes.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/FrameSeams.h"

#include <QMdiSubWindow>

class CImageDoc;
class CImageView;

inline constexpr int kCommandCloseWindow = 32772;

class CImageChildFrame : public QMdiSubWindow, public IChildFrame, public CCommandTarget {
public:
    explicit CImageChildFrame(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageChildFrame() override;

    std::vector<CCommandTarget*> GetCommandChain() override;
    CImageView* GetView() const { return m_view; }
    CImageDoc* GetDocument() const { return m_document; }
    // The document ended without the window: the window closes without asking.
    void ForgetDocument();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnActivated(bool active);

    CImageDoc* m_document;
    CImageView* m_view; // child of the frame
};
