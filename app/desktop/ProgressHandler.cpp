#include "app/desktop/ProgressHandler.h"

#include "app/desktop/ProgressManager.h"

CProgressHandler::CProgressHandler(CProgressManager* manager) : m_manager(manager) {}

CProgressHandler::~CProgressHandler()
{
    if (m_channel != 0) {
        m_manager->GiveUpStatusPane(m_channel);
        m_manager->FreeChannel(m_channel);
    }
}

int CProgressHandler::GetChannel()
{
    std::lock_guard lock(m_lock);
    return m_channel;
}

int CProgressHandler::EnsureChannel()
{
    std::lock_guard lock(m_lock);
    if (m_channel == 0) {
        m_channel = m_manager->AllocateChannel();
        if (m_channel != 0) m_manager->AssignStatusPane(m_channel);
    }
    return m_channel;
}

void CProgressHandler::SetText(const char* text)
{
    if (const int channel = EnsureChannel()) m_manager->PostText(channel, text);
}

void CProgressHandler::SetProgress(double fraction)
{
    if (const int channel = EnsureChannel()) m_manager->PostProgress(channel, fraction);
}

void CProgressHandler::OnEnd(Vantor::CTask* task)
{
    if (const int channel = EnsureChannel()) m_manager->PostEnd(channel, task);
}
