#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace Testing {

CModalAnswer::CModalAnswer(std::function<void(QWidget* modal)> answer)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        answer(modal);
        // A dialog the answer did not close would wait for a user: close it.
        if (modal && modal == QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the answer left the modal dialog open";
            modal->close();
        }
    });
    m_timer.start(0);
}

} // namespace Testing
