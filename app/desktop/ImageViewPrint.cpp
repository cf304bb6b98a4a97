// Printing an image window: the visible part of the image over ceil(scale) pages, as one print
// job or a job per page; a sized print and the preview take the scale and the jobs from the print
// size dialog. Printers publish no colour profile here, so pages print untransformed.
#include "app/desktop/ImageView.h"

#include "app/desktop/ImageDoc.h"
#include "app/dialogs/DlgPrintSize.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/widgets/PainterSurface.h"
#include "app/widgets/WaitCursor.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Image.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <filesystem>

using PrintGeometry::SRect;

namespace {

void ShowCannotPrint()
{
    Vantor::CError report;
    report.AddError(kMessageCannotPrint);
    ShowError(&report, false);
}

} // namespace

bool CImageView::BeginPrinting(QPrinter& printer, bool askSize)
{
    m_print.printingAllowed = true;
    const double previousScale = m_print.scale;
    m_print.page.widthPixels = printer.width();
    m_print.page.heightPixels = printer.height();
    m_print.page.dpiX = printer.logicalDpiX();
    m_print.page.dpiY = printer.logicalDpiY();
    const Vantor::CMultiResolutionBitmap* bitmap = m_document ? m_document->GetBitmap().Get() : nullptr;
    std::optional<SRect> image;
    if (bitmap) {
        const QPoint scroll = GetScrollPosition();
        const QSize client = viewport()->size();
        image = PrintGeometry::ImageRect(scroll.x(), scroll.y(), client.width(), client.height(), GetZoom(),
                                         bitmap->GetWidth(), bitmap->GetHeight());
    }
    if (!m_print.page.IsUsable() || !image) {
        ShowCannotPrint();
        m_print.printingAllowed = false;
        return false;
    }
    m_print.imageRect = *image;
    if (askSize) return AskPrintSize(previousScale);
    // The plain print keeps the last scale the page allows (the first prints one page).
    m_print.scale = std::min(previousScale, PrintGeometry::LargestScale(m_print.imageRect, m_print.page));
    return true;
}

bool CImageView::AskPrintSize(double previousScale)
{
    // At the largest scale one band fills the page both ways.
    const double largest = PrintGeometry::LargestScale(m_print.imageRect, m_print.page);
    PrintSize::SSetup setup;
    setup.printerDpiX = m_print.page.dpiX;
    setup.printerDpiY = m_print.page.dpiY;
    setup.fitToWidth = PrintGeometry::IsWide(m_print.imageRect, m_print.page);
    setup.maximumScale = largest;
    setup.scale = previousScale <= largest ? previousScale : 1;
    setup.pageWidthInches = m_print.page.WidthInches();
    setup.pageHeightInches = m_print.page.HeightInches();
    setup.pageWidthDots = m_print.page.widthPixels;
    setup.pageHeightDots = m_print.page.heightPixels;
    setup.left = m_print.imageRect.left;
    setup.top = m_print.imageRect.top;
    setup.right = m_print.imageRect.right;
    setup.bottom = m_print.imageRect.bottom;
    CDlgPrintSize dialog(setup, m_print.separateJobs ? 1 : 0, this);
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) {
        m_print.printingAllowed = false;
        return false;
    }
    m_print.scale = dialog.GetScale();
    m_print.separateJobs = dialog.GetRadioChoice() == 1;
    return true;
}

QString CImageView::PrintJobName(int page, int pageCount) const
{
    const Vantor::CImage* image = m_document ? m_document->GetImage() : nullptr;
    const Vantor::CImageNumber number = image ? image->GetImageNumber() : Vantor::CImageNumber();
    const std::string file = image ? std::filesystem::path(image->GetFilePath()).filename().string() : std::string();
    std::string name;
    Vantor::FormatMessageText(name, m_print.separateJobs ? kMessagePrintJobPage : kMessagePrintJob,
                              number.GetText(Vantor::CImageNumber::kLongText), file, page, pageCount);
    return QString::fromStdString(name);
}

void CImageView::PrintPage(QPainter& painter, int page)
{
    m_print.sourceRect = PrintGeometry::SourceRect(m_print.imageRect, m_print.page, m_print.scale, page);
    m_print.pageRect = PrintGeometry::PageRect(m_print.imageRect, m_print.page, m_print.scale, page);
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmapView> view = m_document->GetBitmap()->CreateView(0, 4, 0);
    if (!view) return;
    CWaitCursor wait;
    const SRect& s = m_print.sourceRect;
    const SRect& d = m_print.pageRect;
    CPainterSurface surface(painter);
    Vantor::CError report;
    try {
        Vantor::DrawBitmapScaled(*view, surface, nullptr, {s.left, s.top, s.right, s.bottom},
                                 {d.left, d.top, d.right, d.bottom});
    } catch (...) {
        Vantor::AddUnexpectedErrorIfNone(report, "CImageView::PrintPage");
        ShowError(&report, false);
    }
}

std::vector<QString> CImageView::PrintImage(QPrinter& printer)
{
    return PrintPages(printer, m_print.sizedPrint);
}

std::vector<QString> CImageView::PrintPages(QPrinter& printer, bool askSize)
{
    std::vector<QString> jobs;
    if (!BeginPrinting(printer, askSize)) return jobs;
    const int pageCount = PrintGeometry::PageCount(m_print.scale);
    int first = 1, last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pageCount, printer.toPage() > 0 ? printer.toPage() : pageCount);
    }
    QPainter painter;
    m_print.lastPrintedPage = -1;
    for (int page = first; page <= last; ++page) {
        if (m_print.separateJobs || !painter.isActive()) {
            // A job of its own: ends the last one and begins under the page's name.
            if (painter.isActive()) painter.end();
            const QString name = PrintJobName(page, pageCount);
            printer.setDocName(name);
            if (!painter.begin(&printer)) {
                ShowCannotPrint();
                break;
            }
            jobs.push_back(name);
        } else {
            printer.newPage();
        }
        m_print.lastPrintedPage = page;
        PrintPage(painter, page);
    }
    if (painter.isActive()) painter.end();
    return jobs;
}

void CImageView::OnFilePrint(bool direct, bool sized)
{
    if (!m_document || !m_document->GetBitmap()) return;
    m_print.sizedPrint = sized;
    QPrinter printer(QPrinter::HighResolution);
    if (!direct) {
        QPrintDialog dialog(&printer, this);
        // A sized print prints all its pages: no page range to choose.
        if (sized) dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        else dialog.setMinMax(1, PrintGeometry::PageCount(m_print.scale));
        if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return;
    }
    PrintImage(printer);
}

void CImageView::OnFilePrintPreview()
{
    if (!m_document || !m_document->GetBitmap()) return;
    m_print.sizedPrint = true;
    QPrinter printer(QPrinter::HighResolution);
    // The print size first: cancelled, no preview opens.
    if (!BeginPrinting(printer, true)) return;
    // The preview shows the chosen scale in one job; its pages follow a page set up anew in it.
    const bool separateJobs = std::exchange(m_print.separateJobs, false);
    QPrintPreviewDialog dialog(&printer, this);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        PrintPages(*target, false);
    });
    // The zoom stays as it is while the preview shows.
    SetZoomLocked(true);
    GetUserInterface().ExecDialog(dialog);
    SetZoomLocked(false);
    m_print.separateJobs = separateJobs;
}
