// CAutomationProgressHandler: the progress handler of one run (or one save) of an automation
// project object. It owns the run's report, which the engine fills on the worker thread until the
// end report. A progress report goes on only when its text or its percent differs from the last
// one that went (the engine reports the same percent many times over). Progress reports and the
// end are posted to the project object on the main thread (called directly when they come from
// that thread, as a save's do); nothing is emitted here and no lock is held while posting code
// runs on the other side. The object detaches itself when it goes;
// later reports reach nobody.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"

#include <QObject>

#include <mutex>
#include <string>

namespace Automation {

class CAutomationProject;

// The integer part of fraction x 100 + 0.5, kept within 0..100.
int ProgressPercent(double fraction);

class CAutomationProgressHandler : public Vantor::IProgressHandler {
public:
    explicit CAutomationProgressHandler(CAutomationProject* target);

    // Main thread: no report reaches the target after this.
    void Detach();
    // Written by the run until its end report has been posted; read on the main thread after it.
    Vantor::CError& Report() { return m_report; }

    void SetText(const char* text) override;
    void SetProgress(double fraction) override;
    // A crashed run gets message 10282 among its errors.
    void OnEnd(Vantor::CTask* task) override;

private:
    std::mutex m_lock;
    CAutomationProject* m_target; // guarded by m_lock
    std::string m_text;           // guarded by m_lock
    std::string m_sentText;       // of the last report that went on; guarded by m_lock
    int m_sentPercent = -1;       // guarded by m_lock
    Vantor::CError m_report;
};

} // namespace Automation
