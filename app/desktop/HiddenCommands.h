// CHiddenCommands: the diagnostic commands without a menu item. As an event filter of the
// application it collects the letters typed after Ctrl+F1 (CTypedCodeBuffer: key presses reaching
// a top-level window, every key but Ctrl; letters pass on to the windows as usual) while the main
// frame is there. A typed text equal to a code posts its command (a queued call):
//   QZV 7 memory usage: address space now, its peak, and the tile memory manager's part
//   KWJ 8 I/O counters of the process (/proc/self/io; "Not supported!" without it)
//   JZ 10 the hidden message, shown at the third JZ in a row
//   BXQ 11 the comparison of the installed language bundles (a box when they agree, else the
//          differences in the bug report dialog)
// Every command but JZ starts the JZ count again. Boxes are owned by the main window. Main
// thread only.
#pragma once

#include "app/startup/TypedCode.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>

namespace Platform {
class CAddressSpaceStatistics;
}
namespace Vantor {
class CLanguageLibraries;
}
class CMainFrame;

inline constexpr char kMemoryUsageCaption[] = "Memory Usage";
inline constexpr char kIoCountersCaption[] = "I/O Counters";
inline constexpr char kSameResourcesText[] = "resources are the same in all DLLs ()";

// The memory usage text: figures in whole megabytes with one decimal.
QString MakeMemoryUsageText(const Platform::CAddressSpaceStatistics& current,
                            const Platform::CAddressSpaceStatistics& peak,
                            const Platform::CAddressSpaceStatistics& tiles);
// The I/O counters text of a /proc/<pid>/io file; "Not supported!" when it cannot be read.
QString MakeIoCountersText(const std::filesystem::path& ioFile);

struct SHiddenCommandSeams {
    std::filesystem::path ioFile = "/proc/self/io";
    Vantor::CLanguageLibraries* libraries = nullptr; // null: the program's
};

class CHiddenCommands : public QObject {
public:
    // A child of the frame; filters the application's key presses while it lives.
    explicit CHiddenCommands(CMainFrame* frame, SHiddenCommandSeams seams = {});
    ~CHiddenCommands() override;

    // Posts the command of a code that the typed text equals; nothing otherwise.
    void MatchTypedCode(const char* typed);
    void OnHiddenCommand(int number);
    int GetHiddenMessageCount() const { return m_hiddenCount; }

    void ShowMemoryUsage();
    void ShowIoCounters();
    void CompareLanguageResources();
    void ShowHiddenMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CMainFrame> m_frame;
    SHiddenCommandSeams m_seams;
    CTypedCodeBuffer m_buffer;
    int m_hiddenCount = 0;
};
