// A helper that answers the next modal dialog from inside its event loop, so no test waits for a
// user. The offscreen QApplication comes from testing/QtApplication.cpp.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Testing {

// Calls answer with the active modal widget (null when none is shown) once the event loop runs;
// the answer must close it. Destroying the object before then cancels the answer.
class CModalAnswer {
public:
    explicit CModalAnswer(std::function<void(QWidget* modal)> answer);

private:
    QTimer m_timer;
};

} // namespace Testing
