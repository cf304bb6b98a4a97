#include "app/desktop/ProjectView.h"

#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/MenuResources.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/project/ProjectBase.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

ProjectPageFactory& PageFactory()
{
    static ProjectPageFactory factory;
    return factory;
}

std::function<void(uint32_t)>& ProjectHelp()
{
    static std::function<void(uint32_t)> help;
    return help;
}

// The picture strip's size.
constexpr int kPictureWidth = 234;
constexpr int kPictureHeight = 25;
// Space between the sheet and the row below, and around that row.
constexpr int kMargin = 7;
constexpr int kGap = 4;

} // namespace

void SetProjectPageFactory(ProjectPageFactory factory)
{
    PageFactory() = std::move(factory);
}

const ProjectPageFactory& GetProjectPageFactory()
{
    return PageFactory();
}

void SetProjectHelp(std::function<void(uint32_t helpId)> help)
{
    ProjectHelp() = std::move(help);
}

CProjectView::CProjectView(DocumentProject documentProject, CMainFrame* frame, QWidget* parent)
    : QWidget(parent), m_documentProject(std::move(documentProject)), m_frame(frame)
{
    setObjectName(QStringLiteral("projectView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kMargin);
    layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, kGap, kMargin, 0);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("projectViewPicture"));
    m_picture->setFixedSize(kPictureWidth, kPictureHeight);
    m_picture->setScaledContents(true);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    row->addSpacing(2 * kMargin); // the picture never touches the button
    row->addStretch(1);
    m_helpButton = new QPushButton(this);
    m_helpButton->setObjectName(QStringLiteral("pageHelpButton"));
    SetControlId(m_helpButton, kCommandPageHelp);
    connect(m_helpButton, &QPushButton::clicked, this, [this] { RouteCommand(kCommandPageHelp); });
    row->addWidget(m_helpButton, 0, Qt::AlignTop);
    // The sheet goes above this row (BuildPropertySheet).
    layout->addLayout(row);

    OnCommand(kCommandPageHelp, [this] { OnPageHelp(); });
    for (int id : {kCommandFilePrint, kCommandFilePrintDirect, kCommandFilePrintPreview, kCommandPrintSetup})
        OnUpdate(id, [](CCmdUI& ui) { ui.Enable(false); });
}

CProjectView::~CProjectView() = default;

Vantor::CProject* CProjectView::Project() const
{
    Vantor::IProject* project = m_documentProject ? m_documentProject() : nullptr;
    if (!project && m_frame && !m_frame->IsGone()) project = m_frame->GetActiveProject();
    return dynamic_cast<Vantor::CProject*>(project);
}

void CProjectView::BuildPropertySheet()
{
    Vantor::CProject* project = Project();
    if (!project) return;
    // The old sheet goes once control is back in the event loop: a page may be the caller.
    m_pages.clear();
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->setParent(nullptr);
        m_sheet->deleteLater();
    }
    m_sheet = new QTabWidget(this);
    m_sheet->setObjectName(QStringLiteral("projectSheet"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_sheet, 1);
    if (const ProjectPageFactory& factory = GetProjectPageFactory())
        for (std::unique_ptr<IProjectPage>& page : factory(*project, m_frame)) {
            m_sheet->addTab(page->GetPageWidget(), page->GetCaption());
            m_pages.push_back(page.release()); // the sheet owns its widget
        }

    QWidget::setTabOrder(m_sheet, m_helpButton); // the pages' controls first
    m_picture->setPixmap(LoadBitmapResource(kBitmapProjectView)); // of the current language
    m_helpButton->setText(LoadResourceString(kTextPageHelpButton));

    if (isVisible()) SizeWindowOnce(); // else when it is first shown
    if (m_sheet->count() > 0) m_sheet->setCurrentIndex(0);
    m_sheet->show();
}

void CProjectView::OnInitialUpdate()
{
    if (!m_sheet) BuildPropertySheet();
}

void CProjectView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The layouts know their sizes once the controls are shown.
    if (m_sheet) SizeWindowOnce();
}

void CProjectView::SizeWindowOnce()
{
    if (m_sized) return;
    layout()->activate();
    if (sizeHint().isEmpty()) return;
    m_sized = true;
    auto* window = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!window || window->widget() != this) {
        resize(sizeHint());
        return;
    }
    window->setFixedSize(window->sizeHint());
    window->move(0, 0);
}

bool CProjectView::ValidatePages()
{
    if (!m_sheet) return true;
    for (IProjectPage* page : m_pages)
        if (!page->ValidatePage()) return false;
    return true;
}

void CProjectView::RefreshPages(int hint)
{
    if (!m_sheet || !Project()) return;
    for (IProjectPage* page : std::vector<IProjectPage*>(m_pages)) page->OnProjectChanged(hint);
}

bool CProjectView::RouteCommand(int id)
{
    if (m_sheet && Project())
        for (IProjectPage* page : std::vector<IProjectPage*>(m_pages))
            if (page->GetCommandTarget().RouteCommand(id)) return true;
    return CCommandTarget::RouteCommand(id);
}

bool CProjectView::RouteUpdate(CCmdUI& ui)
{
    if (m_sheet && Project())
        for (IProjectPage* page : m_pages)
            if (page->GetCommandTarget().RouteUpdate(ui)) return true;
    return CCommandTarget::RouteUpdate(ui);
}

bool CProjectView::HandlesCommand(int id) const
{
    if (m_sheet && Project())
        for (IProjectPage* page : m_pages)
            if (page->GetCommandTarget().HandlesCommand(id)) return true;
    return CCommandTarget::HandlesCommand(id);
}

void CProjectView::OnPageHelp()
{
    if (!m_sheet || !Project()) return;
    const int index = m_sheet->currentIndex();
    if (index < 0 || size_t(index) >= m_pages.size()) return;
    if (const auto& help = ProjectHelp()) help(uint32_t(m_pages[size_t(index)]->GetTemplateId()) + kPageHelpOffset);
}

void CProjectView::contextMenuEvent(QContextMenuEvent* event)
{
    ShowProjectContextMenu(m_frame, this, event->globalPos());
}

void ShowProjectContextMenu(CMainFrame* frame, QWidget* owner, const QPoint& globalPosition)
{
    if (!frame || frame->IsGone() || !owner) return;
    const std::vector<SMenuEntry> entries = LoadMenuResource(kMenuProjectPages);
    if (entries.empty() || entries.front().kind != SMenuEntry::kPopup) return;
    owner->activateWindow();
    QMenu* menu = BuildPopupMenu(entries.front().children, frame->Commands(), frame);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}
