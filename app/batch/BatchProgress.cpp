/*
 * Each report from the running project first asks for a stop, then updates the current step. A new
 * text closes the previous step's line, so SetText, SetProgress and EndStep together keep at most
 * one line open.
 */
#include "app/batch/BatchProgress.h"

#include "engine/project/Project.h"

#include <cmath>

CBatchProgress::CBatchProgress(std::FILE* stream, bool live, std::function<bool()> stopRequested)
    : m_stream(stream), m_live(live), m_stopRequested(std::move(stopRequested))
{
}

bool CBatchProgress::StopRequested()
{
    // Once m_stopped is set, the callback is not asked again and Terminate is not repeated.
    if (!m_stopped && m_stopRequested && m_stopRequested()) {
        m_stopped = true;
        if (m_project) m_project->Terminate(Vantor::kTerminatedByUser);
    }
    return m_stopped;
}

void CBatchProgress::SetText(const char* text)
{
    StopRequested();
    if (!text || !*text) return;
    EndStep();
    m_text = text;
    m_percent = 0;
    m_inStep = true;
    if (m_live) PrintLine(false);
}

void CBatchProgress::SetProgress(double fraction)
{
    StopRequested();
    if (!m_inStep) return;
    const int percent = int(std::floor(fraction * 100.0));
    // Reports within the same whole percent print nothing: 0.421 and 0.426 both give 42.
    if (percent == m_percent) return;
    m_percent = percent;
    if (m_live) PrintLine(false);
}

void CBatchProgress::EndStep()
{
    if (!m_inStep) return;
    m_inStep = false;
    PrintLine(true);
}

void CBatchProgress::PrintLine(bool final)
{
    if (!m_stream) return;
    if (m_live) std::fprintf(m_stream, "\r%s %3d%%%s", m_text.c_str(), m_percent, final ? "\n" : "");
    else if (final) std::fprintf(m_stream, "%s %3d%%\n", m_text.c_str(), m_percent);
    std::fflush(m_stream);
}
