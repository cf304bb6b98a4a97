// Helpers of the file dialog tests: waiting for the file view, folders of empty files, projects.
#pragma once

#include "app/dialogs/ZebFileDialog.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace DialogTesting {

// Processes events until the condition holds or the time is up; the condition's last answer.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void ProcessEvents()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

inline void MakeFiles(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) std::ofstream(folder / name) << "x";
}

// The dialog shows the folder with its entries listed.
inline bool ShowFolder(CZebFileDialog& dialog, const std::filesystem::path& folder)
{
    dialog.OpenFolder(QString::fromStdString(folder.string()));
    if (!dialog.isVisible()) dialog.open();
    if (!WaitFor([&] { return dialog.IsFolderLoaded(); })) return false;
    ProcessEvents(); // the model sorts what it listed
    return true;
}

// Clicks (twice: double-clicks) the entry of the open folder where the dialog's view shows it, as
// a person does; false when the folder has no such entry.
inline bool ClickInView(CZebFileDialog& dialog, const QString& name, Qt::KeyboardModifiers modifiers = {},
                        bool twice = false)
{
    QAbstractItemView* view = dialog.GetFileView();
    const QModelIndex index = dialog.GetFileModel()->index(QDir(dialog.GetFolderPath()).filePath(name));
    if (!index.isValid()) return false;
    view->scrollTo(index);
    ProcessEvents();
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    if (twice) {
        // The second press of a double click arrives as the double click itself.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, modifiers, at);
        if (view->isVisible()) QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, at);
    }
    return true;
}

// The dialog shows the folder with all of its count entries listed.
inline bool ShowEntries(CZebFileDialog& dialog, const std::filesystem::path& folder, int count)
{
    if (!ShowFolder(dialog, folder)) return false;
    const QModelIndex root = dialog.GetFileView()->rootIndex();
    if (!WaitFor([&] { return dialog.GetFileModel()->rowCount(root) == count; })) return false;
    ProcessEvents();
    return true;
}

// A project of the type holding the files (as plain numbers in order).
inline Vantor::CSmartPtr<Vantor::CProject> MakeProject(uint32_t type, const std::vector<std::string>& paths)
{
    Vantor::CError report;
    Vantor::CSmartPtr<Vantor::IProject> made = Vantor::CApplication::GetInstance().CreateProject(type, false, report);
    Vantor::CSmartPtr<Vantor::CProject> project(dynamic_cast<Vantor::CProject*>(made.Get()));
    if (!project) return project;
    std::vector<Vantor::CImageListEntry> entries;
    for (size_t i = 0; i < paths.size(); ++i) {
        entries.emplace_back(paths[i], Vantor::CImageNumber(Vantor::EImageNumberKind::Number, 0, uint32_t(i)),
                             Vantor::kNoImageSerial);
        entries.back().originalWidth = 640;
        entries.back().originalHeight = 480;
    }
    project->SetImages(entries, report);
    return project;
}

} // namespace DialogTesting
