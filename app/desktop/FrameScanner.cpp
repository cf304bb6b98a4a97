#include "app/desktop/FrameScanner.h"

#include "app/desktop/MainFrame.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "app/dialogs/ScannerDialogs.h"
#include "engine/bitmapio/scanner/ScannerAcquisition.h"
#include "engine/project/Application.h"

void CFrameScanner::SelectSource(Vantor::CError& report)
{
    CScannerWindow window(&m_frame);
    Vantor::BitmapIO::SelectTwainSource(&window, report);
}

void CFrameScanner::Acquire(Vantor::CError& report)
{
    CScannerWindow window(&m_frame);
    Vantor::BitmapIO::AcquireFromTwain(&window, report, *this);
}

bool CFrameScanner::HasProject()
{
    return !m_frame.IsGone() && m_frame.GetActiveProject() != nullptr;
}

bool CFrameScanner::AddImageFile(const char* path)
{
    return !m_frame.IsGone() && path && m_frame.AddImageFile(path) != nullptr;
}

Vantor::CSmartPtr<Vantor::IProgressHandler> CFrameScanner::CreateProgressHandler()
{
    return m_frame.CreateProgressHandler();
}

bool CFrameScanner::AskSaveImageAs(Vantor::CBitmapFileSaveArguments& arguments)
{
    return RunSaveImageAsDialog(arguments, Vantor::CApplication::GetInstance().GetConfiguration().GetImageDirectory());
}
