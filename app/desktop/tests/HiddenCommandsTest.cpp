// The hidden diagnostic commands: codes typed after Ctrl+F1 into the frame's window, the hidden
// message count, the memory and I/O texts, and the language bundle comparison on two temporary
// bundles.
#include "FrameTesting.h"

#include "app/desktop/HiddenCommands.h"
#include "app/desktop/ResourceComparer.h"
#include "app/services/BugReport.h"
#include "app/services/DlgBugReport.h"
#include "engine/foundation/LanguageResources.h"
#include "platform/sysinfo/SystemInfo.h"
#include "testing/TempFolder.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void WriteBundle(const fs::path& folder, const std::string& strings, const std::string& menu, QSize bitmap)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "resources/4");
    fs::create_directories(folder / "resources/2");
    fs::create_directories(folder / "resources/23");
    std::ofstream(folder / "version.txt") << "3.0.0.0\n";
    std::ofstream(folder / "strings.txt") << strings;
    std::ofstream(folder / "resources/4/106") << menu;
    std::ofstream(folder / "resources/23/PAGE.HTM") << "<html>" << strings.size() << "</html>";
    QImage image(bitmap, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString((folder / "resources/2/5").string()), "PNG");
}

const std::string kMenu = "popup 1\nitem 57601 2\nseparator\nend\n";

class HiddenCommands : public FrameTesting::CFrameFixture {
protected:
    HiddenCommands() : folder(Testing::TestRoot() / "bundles"), libraries(folder)
    {
        WriteBundle(folder / "zeb3_aaa", "1\tMenu\n2\tOpen\n10001\tThe %s file\n10002\t%1!d! of %2\n10003\tGone\n110001\tOK\n",
                    kMenu, QSize(4, 3));
    }
    void MakeCommands()
    {
        MakeFrame();
        commands = new CHiddenCommands(frame.get(), {folder / "io", &libraries});
        ui.records.clear();
    }
    void Run(const char* typed)
    {
        commands->MatchTypedCode(typed);
        QCoreApplication::processEvents();
    }
    std::vector<QString> Captions() const
    {
        std::vector<QString> captions;
        for (const auto& record : ui.records) captions.push_back(record.dialog ? record.dialogClass : record.box.caption);
        return captions;
    }

    fs::path folder;
    Vantor::CLanguageLibraries libraries;
    CHiddenCommands* commands = nullptr;
};

TEST_F(HiddenCommands, ExactCodesRunTheirCommands)
{
    MakeCommands();
    for (const char* typed : {"QZVX", "QZ", "qzv", "QZV ", "JZJZ"}) Run(typed);
    EXPECT_TRUE(ui.records.empty());
    Run("QZV");
    Run("KWJ");
    Run("BXQ");
    EXPECT_EQ(Captions(), (std::vector<QString>{"Memory Usage", "I/O Counters", ""}));
    EXPECT_EQ(ui.records[1].box.text, "Not supported!");
    EXPECT_EQ(ui.records[2].box.text, "resources are the same in all DLLs ()");
    EXPECT_TRUE(ui.records[0].box.ownedByMainWindow);
}

TEST_F(HiddenCommands, CodesAreTypedAfterControlF1)
{
    MakeCommands();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QWindow* window = frame->windowHandle();
    QTest::keyClick(window, Qt::Key_Q);
    QTest::keyClick(window, Qt::Key_Z);
    QTest::keyClick(window, Qt::Key_V);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.records.empty()); // no Ctrl+F1 first
    QTest::keyClick(window, Qt::Key_F1, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_K);
    QTest::keyClick(window, Qt::Key_W);
    QTest::keyClick(window, Qt::Key_J);
    QCoreApplication::processEvents();
    EXPECT_EQ(Captions(), std::vector<QString>{"I/O Counters"});
}

TEST_F(HiddenCommands, HiddenMessageAtTheThirdJZInARow)
{
    MakeCommands();
    Run("JZ");
    Run("JZ");
    Run("QZV"); // starts the count again
    Run("JZ");
    Run("JZ");
    EXPECT_EQ(ui.records.size(), 1u);
    Run("JZ");
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_TRUE(ui.records[1].box.text.contains("Quilvant"));
}

TEST(HiddenCommandTexts, IoCountersFromTheProcessFile)
{
    const fs::path file = Testing::TestRoot() / "io";
    std::ofstream(file) << "rchar: 3250585\nwchar: 1048576\nsyscr: 4294967306\nsyscw: 5\nread_bytes: 0\n";
    EXPECT_EQ(MakeIoCountersText(file), "Read:  3.0 MB (10 I/O)\nWrite:  1.0 MB (5 I/O)\nOther:  0.0 MB (0 I/O)");
    EXPECT_EQ(MakeIoCountersText(Testing::TestRoot() / "missing"), "Not supported!");
    EXPECT_TRUE(MakeIoCountersText("/proc/self/io").startsWith("Read:  ") || MakeIoCountersText("/proc/self/io") == "Not supported!");
}

TEST(HiddenCommandTexts, MemoryUsageHasTenLinesOfMegabytes)
{
    Platform::CAddressSpaceStatistics current;
    current.AddAllRegions();
    const QString text = MakeMemoryUsageText(current, Platform::GetAddressSpaceStatistics(), {});
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith("Non-Img Commited:  "));
    EXPECT_EQ(lines[3], "Image Commited:  0.0 MB");
    EXPECT_TRUE(lines[9].startsWith("Total:  ") && lines[9].endsWith(" MB)"));
}

TEST_F(HiddenCommands, BundleComparisonReportsStructureNotWording)
{
    WriteBundle(folder / "zeb3_bbb", "1\tMenü\n2\tÖffnen\n10001\tDie %1 Datei\n10002\t%2 von %1!d!\n110002\tOK\n",
                "popup 1\nitem 57602 2\nseparator\nend\n", QSize(5, 3));
    std::string report;
    EXPECT_FALSE(CompareResourceBundles(folder / "zeb3_aaa", folder / "zeb3_bbb", report));
    const std::string expected =
        "Error occured when comparing \"" + (folder / "zeb3_aaa").string() + "\" and \"" + (folder / "zeb3_bbb").string() +
        "\".\r\n"
        "Strings #10001 use C style formatting codes.\r\n"
        "Cannot load string #10003 from DLL #2.\r\n"
        "Different ids in dialogs \"100\" field #0.\r\n"
        "Bitmaps \"#5\" size are different (size1=(4,3), size2=(5,3)).\r\n"
        "Menu item ID are different for menu \"#106\" (item1=\"Open\", item2=\"Öffnen\").\r\n";
    EXPECT_EQ(report, expected);

    report.clear();
    EXPECT_TRUE(CompareResourceBundles(folder / "zeb3_bbb", folder / "zeb3_bbb", report));
    EXPECT_EQ(report, "");
    // A C-style code is reported whatever the other bundle says.
    EXPECT_FALSE(CompareResourceBundles(folder / "zeb3_aaa", folder / "zeb3_aaa", report));
    report.clear();
    EXPECT_FALSE(CompareResourceBundles(folder / "zeb3_aaa", folder / "zeb3_none", report));
    EXPECT_NE(report.find("Cannot open \"" + (folder / "zeb3_none").string() + "\".\r\n"), std::string::npos);
    EXPECT_EQ(GetResourceTypeName("#241"), "TOOLBAR");
    EXPECT_EQ(GetResourceTypeName("TEXT"), "TEXT");

    // Two installed bundles that differ: the differences go to the bug report dialog.
    MakeCommands();
    QString description;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        if (auto* bug = qobject_cast<CDlgBugReport*>(&dialog))
            description = qobject_cast<QPlainTextEdit*>(bug->Control(BugReportControl::kDescription))->toPlainText();
        return 0;
    });
    Run("BXQ");
    EXPECT_EQ(Captions(), std::vector<QString>{"CDlgBugReport"});
    EXPECT_TRUE(description.contains("Strings #10001 use C style formatting codes."));
}

} // namespace
