// CBatchProgress: the progress handler of the batch run. It prints one line per step of the run
// with the step's percentage to a stream (none: nothing is printed); on a terminal the line is
// rewritten as the percentage grows, elsewhere it is printed once when the step ends. On every
// report it asks whether the run must stop and, when so, asks the project once to stop.
// Used on the thread that runs the project.
#pragma once

#include "engine/foundation/ProgressInterfaces.h"

#include <cstdio>
#include <functional>
#include <string>

namespace Vantor {
class IProject;
}

class CBatchProgress : public Vantor::IProgressHandler {
public:
    // stream may be null; live rewrites the line in place (a terminal).
    CBatchProgress(std::FILE* stream, bool live, std::function<bool()> stopRequested);

    // The project asked to stop; may be null.
    void SetProject(Vantor::IProject* project) { m_project = project; }

    void SetText(const char* text) override;
    void SetProgress(double fraction) override;
    void OnEnd(Vantor::CTask*) override { EndStep(); }
    // Ends the line of the step in progress.
    void EndStep();
    // Whether a stop was asked for (and passed on).
    bool StopRequested();

private:
    void PrintLine(bool final);

    std::FILE* m_stream;
    bool m_live;
    std::function<bool()> m_stopRequested;
    Vantor::IProject* m_project = nullptr;
    bool m_stopped = false;
    bool m_inStep = false;
    std::string m_text;
    int m_percent = -1;
};
