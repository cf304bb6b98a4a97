// The D-Bus faces of a project object: Quilvant.IProject (its methods and two properties) and
// Quilvant.Progress (the signals Progress and EndOfExecution, relayed from the object). Every
// method's reply is sent by CAutomationProject, some of them late.
#pragma once

#include "app/automation/AutomationNames.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>

namespace Automation {

class CAutomationProject;

class CProjectAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Quilvant.IProject")
    Q_PROPERTY(int ProjectType READ ProjectType)
    Q_PROPERTY(int ExecutionState READ ExecutionState)
public:
    explicit CProjectAdaptor(CAutomationProject* project);

    int ProjectType() const;
    int ExecutionState() const;

public slots:
    void SaveAs(const QString& projectFilename, const QDBusMessage& message);
    void StartExecution(const QDBusMessage& message);
    bool StopExecution(const QDBusMessage& message);
    int GetExecutionResult(const QDBusMessage& message, QString& errorTexts);
    void SaveResultingImage(const QString& filename, const QString& options, const QDBusMessage& message);
    void Release(const QDBusMessage& message);

private:
    CAutomationProject& m_project;
};

class CProgressAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Quilvant.Progress")
public:
    explicit CProgressAdaptor(CAutomationProject* project);

signals:
    void Progress(const QString& text, int percent);
    void EndOfExecution(const QString& errorText);
};

} // namespace Automation
