// CScheduleDialog: the program's date-and-time dialog behind the main frame's Schedule command
// (32774): CMinute over the frame's window, filled with the start values and, on OK, giving back
// the values chosen. Runs through the user-interface service, so tests can answer it.
#pragma once

#include "app/desktop/FrameSeams.h"

#include <QPointer>
#include <QWidget>

class CScheduleDialog final : public IScheduleDialog {
public:
    explicit CScheduleDialog(QWidget* parent = nullptr) : m_parent(parent) {}

    bool Ask(SScheduleFields& fields) override;

private:
    QPointer<QWidget> m_parent;
};
