#include "app/desktop/HiddenCommands.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ResourceComparer.h"
#include "app/services/BugReport.h"
#include "app/services/DlgBugReport.h"
#include "app/services/ScreenFacts.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "platform/sysinfo/SystemInfo.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstring>
#include <fstream>
#include <map>

namespace {

struct SCode {
    const char* code;
    int number;
};
constexpr SCode kCodes[] = {{"QZV", 7}, {"KWJ", 8}, {"JZ", 10}, {"BXQ", 11}};

QString Mb(uint64_t bytes)
{
    return QString::number(double(bytes >> 20), 'f', 1);
}

void ShowBox(const QString& text, const QString& caption)
{
    GetUserInterface().MessageBox({text, caption, EBoxIcon::Information, EBoxButtons::Ok, true});
}

} // namespace

QString MakeMemoryUsageText(const Platform::CAddressSpaceStatistics& current,
                            const Platform::CAddressSpaceStatistics& peak,
                            const Platform::CAddressSpaceStatistics& tiles)
{
    using S = Platform::CAddressSpaceStatistics;
    const uint64_t committed = current.StateTotal(S::Committed), reserved = current.StateTotal(S::Reserved),
                   freed = current.StateTotal(S::Free);
    const uint64_t tileCommitted = tiles.StateTotal(S::Committed), tileReserved = tiles.StateTotal(S::Reserved),
                   tileFreed = tiles.StateTotal(S::Free);
    auto minus = [](uint64_t a, uint64_t b) { return a > b ? a - b : 0; };
    return QStringLiteral("Non-Img Commited:  %1 MB\nNon-Img Reserved:  %2 MB\nNon-Img Freed:  %3 MB\n"
                          "Image Commited:  %4 MB\nImage Reserved:  %5 MB\nImage Freed:  %6 MB\n")
               .arg(Mb(minus(committed, tileCommitted)), Mb(minus(reserved, tileReserved)), Mb(minus(freed, tileFreed)),
                    Mb(tileCommitted), Mb(tileReserved), Mb(tileFreed)) +
           QStringLiteral("Total Commited:  %1 MB (%2 MB)\nTotal Reserved:  %3 MB (%4 MB)\n"
                          "Total Freed:  %5 MB (%6 MB)\nTotal:  %7 MB (%8 MB)")
               .arg(Mb(committed), Mb(peak.StateTotal(S::Committed)), Mb(reserved), Mb(peak.StateTotal(S::Reserved)),
                    Mb(freed), Mb(peak.StateTotal(S::Free)), Mb(current.BytesInUse()), Mb(peak.BytesInUse()));
}

QString MakeIoCountersText(const std::filesystem::path& ioFile)
{
    std::ifstream in(ioFile);
    std::map<std::string, uint64_t> values;
    std::string name;
    uint64_t value = 0;
    while (in >> name >> value) values[name] = value;
    for (const char* needed : {"rchar:", "syscr:", "wchar:", "syscw:"})
        if (!values.count(needed)) return QStringLiteral("Not supported!");
    auto count = [](uint64_t n) { return QString::number(int32_t(uint32_t(n))); };
    return QStringLiteral("Read:  %1 MB (%2 I/O)\nWrite:  %3 MB (%4 I/O)\nOther:  %5 MB (%6 I/O)")
        .arg(Mb(values["rchar:"]), count(values["syscr:"]), Mb(values["wchar:"]), count(values["syscw:"]), Mb(0), count(0));
}

CHiddenCommands::CHiddenCommands(CMainFrame* frame, SHiddenCommandSeams seams)
    : QObject(frame), m_frame(frame), m_seams(std::move(seams))
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

CHiddenCommands::~CHiddenCommands()
{
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool CHiddenCommands::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the top-level window once, and then each widget it propagates to.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !m_frame || m_frame->IsGone()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Control) return false;
    const bool controlF1 = key->key() == Qt::Key_F1 && (key->modifiers() & Qt::ControlModifier);
    const int code = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z ? key->key() : -1;
    m_buffer.OnKeyDown(code, controlF1, [this](const char* typed) { MatchTypedCode(typed); });
    return false;
}

void CHiddenCommands::MatchTypedCode(const char* typed)
{
    for (const SCode& code : kCodes) {
        if (std::strcmp(typed, code.code) != 0) continue;
        QMetaObject::invokeMethod(this, [this, number = code.number] { OnHiddenCommand(number); }, Qt::QueuedConnection);
        return;
    }
}

void CHiddenCommands::OnHiddenCommand(int number)
{
    if (!m_frame || m_frame->IsGone()) return;
    switch (number) {
    case 7: ShowMemoryUsage(); break;
    case 8: ShowIoCounters(); break;
    case 11: CompareLanguageResources(); break;
    case 10:
        if (m_hiddenCount < 2)
            ++m_hiddenCount;
        else
            ShowHiddenMessage();
        return;
    default: break;
    }
    m_hiddenCount = 0;
}

void CHiddenCommands::ShowMemoryUsage()
{
    const Platform::CAddressSpaceStatistics peak = Platform::GetAddressSpaceStatistics();
    Platform::CAddressSpaceStatistics current;
    current.AddAllRegions();
    Platform::CAddressSpaceStatistics tiles;
    if (Vantor::CTileMemoryManager* manager = Vantor::CApplication::GetInstance().GetTileMemoryManager())
        manager->CollectAddressSpaceStatistics(tiles);
    ShowBox(MakeMemoryUsageText(current, peak, tiles), kMemoryUsageCaption);
}

void CHiddenCommands::ShowIoCounters()
{
    ShowBox(MakeIoCountersText(m_seams.ioFile), kIoCountersCaption);
}

void CHiddenCommands::CompareLanguageResources()
{
    Vantor::CLanguageLibraries& libraries = m_seams.libraries ? *m_seams.libraries : Vantor::CLanguageLibraries::Program();
    std::vector<std::string> codes;
    libraries.GetInstalledLanguages(codes, Vantor::kLanguagePrefix, false);
    std::string report;
    for (size_t i = 1; i < codes.size(); ++i) {
        std::string differences;
        if (CompareLanguageDlls(libraries, codes[0], codes[i], Vantor::kLanguagePrefix, differences)) continue;
        if (!report.empty()) report += std::string(82, '=') + "\r\n";
        report += differences;
    }
    if (report.empty()) {
        ShowBox(kSameResourcesText, QString());
        return;
    }
    CBugReport bugReport(CollectBugReportSections(ReadScreenFacts()));
    bugReport.description = report;
    CDlgBugReport dialog(bugReport, m_frame);
    GetUserInterface().ExecDialog(dialog);
}

void CHiddenCommands::ShowHiddenMessage()
{
    ShowBox(QStringLiteral("Every panorama begins with a single photograph.\n"
                           "Thank you for stitching with Quilvant."),
            QString());
}
