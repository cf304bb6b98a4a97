// CFrameScanner: the program's scanner behind the main frame's Acquire and Select Source. It runs
// the scanner's chooser and scan dialogs over the frame's window and gives every saved page to the
// frame (CMainFrame::AddImageFile); pages are saved through the image save dialog in the image
// folder. Lives no longer than the frame.
#pragma once

#include "app/desktop/FrameSeams.h"
#include "engine/bitmapio/scanner/ScannerMessageHandler.h"

class CMainFrame;

class CFrameScanner final : public IScanner, public Vantor::IScannerMessageHandler {
public:
    explicit CFrameScanner(CMainFrame& frame) : m_frame(frame) {}

    void SelectSource(Vantor::CError& report) override;
    void Acquire(Vantor::CError& report) override;

    bool HasProject() override;
    bool AddImageFile(const char* path) override;
    Vantor::CSmartPtr<Vantor::IProgressHandler> CreateProgressHandler() override;
    bool AskSaveImageAs(Vantor::CBitmapFileSaveArguments& arguments) override;

private:
    CMainFrame& m_frame;
};
