/*
 * Brings the caller's application up in a fixed order, templates, main frame, project, then
 * display, and stops at the first step that fails.
 */
#include "app/zeb3/screenshot/ExampleDesktop.h"

#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "engine/foundation/Error.h"

#include <QTest>

#include <cstdio>

CMainFrame* ShowExampleDesktop(CDesktopApplication& application, const std::filesystem::path& source)
{
    application.SetBusHandOver(false);
    application.InitDocTemplates();
    Vantor::CError report;
    if (!application.CreateMainFrame(report)) {
        std::fprintf(stderr, "no main window: %s\n", report.GetErrorText());
        return nullptr;
    }
    // The frame is dereferenced only once CreateMainFrame has succeeded.
    CMainFrame& frame = *application.GetMainFrame();
    frame.setGeometry(0, 0, 1280, 800);
    if (!application.OpenDocumentFile((source / "examples" / "path-row" / "path-row.xqv").string())) {
        std::fprintf(stderr, "the example project did not open\n");
        return nullptr;
    }
    frame.show();
    // show() only requests the window; this handles events until it is exposed, for at most 30
    // seconds.
    if (!QTest::qWaitForWindowExposed(&frame, 30000)) {
        std::fprintf(stderr, "the main window was not shown\n");
        return nullptr;
    }
    return &frame;
}
