// CProgressHandler: the desktop's progress handler. It touches no widget: each report becomes an
// event in a channel of the progress manager. The first report takes a channel and a status pane;
// while all channels are busy the reports are dropped and the next one tries again. Destroying
// the handler gives up its pane (after what is queued) and frees its channel.
#pragma once

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/RefCount.h"

#include <mutex>

class CProgressManager;

class CProgressHandler : public Vantor::IProgressHandler {
public:
    explicit CProgressHandler(CProgressManager* manager);
    ~CProgressHandler() override;

    void SetText(const char* text) override;
    void SetProgress(double fraction) override;
    void OnEnd(Vantor::CTask* task) override;

    // 1 to 6, or 0 while none is assigned.
    int GetChannel();

private:
    // The channel, taken (with a pane) on first use; 0 when none is free.
    int EnsureChannel();

    Vantor::CSmartPtr<CProgressManager> m_manager;
    std::mutex m_lock;
    int m_channel = 0; // guarded by m_lock
};
