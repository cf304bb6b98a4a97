// The QApplication of the web view tests, made as the program makes its own, on the display the
// test runs under (Xvfb). Qt's runtime folder stays inside the run's private root.
#include "testing/TempFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class CWebViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::filesystem::path runtime = Testing::TestRoot() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "webview_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CWebViewEnvironment);

} // namespace
