// The program itself as the automation service: registered with -RegServer, started by the bus on
// the first call, driven by this test as a client over the private bus, and gone again once idle.
#include "AutomationTesting.h"

#include "app/automation/AutomationNames.h"
#include "app/batch/ResultSave.h"
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "testing/TempFolder.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QProcess>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace AutomationTesting;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

const QString kProgram = QStringLiteral(QUILVANT_ZEB3_PROGRAM);

int RunProgram(const QStringList& arguments)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(kProgram, arguments);
    if (!program.waitForFinished(60000)) return -1;
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// The text of the first "error NNNNN: " line of the batch run's messages, and its number.
struct SBatchError {
    int id = 0;
    QString text;
};

SBatchError RunBatchUntilError(const QStringList& arguments)
{
    QProcess program;
    program.start(kProgram, arguments);
    SBatchError error;
    if (!program.waitForFinished(60000)) return error;
    for (const QString& line : QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("error ")) || line.indexOf(QStringLiteral(": ")) != 11) continue;
        error.id = line.mid(6, 5).toInt();
        error.text = line.mid(13);
        break;
    }
    return error;
}

std::string ReadBytes(const fs::path& file)
{
    std::stringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    return bytes.str();
}

fs::path ServiceFile()
{
    return fs::path(std::getenv("XDG_DATA_HOME")) / "dbus-1/services/Quilvant.Application.service";
}

std::string ReadText(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

fs::path Example(const std::string& name)
{
    return Testing::SourceFolder() / "examples" / name / (name + ".xqv");
}

bool ServiceRuns(QDBusConnection& bus)
{
    return bus.interface()->isServiceRegistered(kService).value();
}

// The pixels and the layout of a TIFF file (tags such as the date left out).
struct STiffImage {
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, compression = 0;
    std::vector<std::vector<uint8_t>> rows;
    bool operator==(const STiffImage&) const = default;
};

STiffImage ReadTiff(const fs::path& file)
{
    STiffImage image;
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    if (!tiff) return image;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &image.height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &image.samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &image.bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &image.compression);
    // Decoded through libtiff's RGBA reader, which takes JPEG-compressed YCbCr files too.
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (pixels.empty() || !TIFFReadRGBAImage(tiff.get(), image.width, image.height, pixels.data(), 0)) return image;
    for (uint32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(pixels.data() + size_t(y) * image.width);
        image.rows.emplace_back(row, row + size_t(image.width) * 4);
    }
    return image;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunProgram({QStringLiteral("-RegServer")}), 0);
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        // The program leaves once no project object is left and it was idle a moment.
        EXPECT_TRUE(WaitFor([this] { return !ServiceRuns(client); }, 10s));
        Disconnect(client);
    }

    // The one-row example in a folder of its own, where it may be harmed.
    fs::path CopyExample(const Testing::CTempFolder& temp)
    {
        fs::copy(Example("path-row").parent_path(), temp.Path(), fs::copy_options::recursive);
        return temp / "path-row.xqv";
    }

    // Opens the project and runs it to its end; its path.
    QString OpenAndRun(const fs::path& file)
    {
        const QString path = OpenProject(file);
        EXPECT_EQ(Call(client, path, kProject, QStringLiteral("StartExecution")).type(), QDBusMessage::ReplyMessage);
        const QDBusMessage result = Call(client, path, kProject, QStringLiteral("GetExecutionResult"));
        EXPECT_EQ(result.arguments().value(0).toInt(), 0) << result.arguments().value(1).toString().toStdString();
        return path;
    }

    QString OpenProject(const fs::path& file)
    {
        const QDBusMessage reply = Call(client, kApplicationPath, kApplication, QStringLiteral("OpenProject"),
                                        {QString::fromStdString(file.string())});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }

    QDBusConnection client = Connect();
};

TEST_F(Program, RegistrationLetsTheBusStartTheServiceThatShowsItsMembers)
{
    const std::string service = ReadText(ServiceFile());
    EXPECT_NE(service.find("Name=Quilvant.Application\n"), std::string::npos) << service;
    EXPECT_NE(service.find("Exec=\"" + kProgram.toStdString() + "\" -Embedding\n"), std::string::npos) << service;
    EXPECT_FALSE(ServiceRuns(client));

    // The first call starts the program.
    EXPECT_EQ(Members(client, kApplicationPath, kApplication), QStringList{QStringLiteral("method OpenProject(s)->(o)")});
    EXPECT_TRUE(ServiceRuns(client));

    const QDBusMessage empty = Call(client, kApplicationPath, kApplication, QStringLiteral("OpenProject"), {QString()});
    EXPECT_EQ(empty.errorName().toStdString(), Automation::kErrorInvalidArgs);
    const QString missing = QString::fromStdString((Testing::TestRoot() / "missing.xqv").string());
    const QDBusMessage failed = Call(client, kApplicationPath, kApplication, QStringLiteral("OpenProject"), {missing});
    EXPECT_EQ(failed.errorName().toStdString(), Automation::kErrorFailed);
    EXPECT_TRUE(failed.errorMessage().contains(missing)) << failed.errorMessage().toStdString();

    const QString path = OpenProject(Example("path-row"));
    EXPECT_TRUE(path.startsWith(QStringLiteral("/Project/"))) << path.toStdString();
    EXPECT_EQ(Property(client, path, QStringLiteral("ProjectType")).toInt(), 7);
    EXPECT_EQ(Property(client, path, QStringLiteral("ExecutionState")).toInt(), 0);
    QStringList members = Members(client, path, kProject);
    members.sort();
    EXPECT_EQ(members, (QStringList{"method GetExecutionResult()->(is)", "method Release()->()",
                                    "method SaveAs(s)->()", "method SaveResultingImage(ss)->()",
                                    "method StartExecution()->()", "method StopExecution()->(b)",
                                    "property ExecutionState i read", "property ProjectType i read"}));
    EXPECT_EQ(Members(client, path, QStringLiteral("Quilvant.Progress")),
              (QStringList{"signal Progress(si)", "signal EndOfExecution(s)"}));
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);

    EXPECT_EQ(RunProgram({QStringLiteral("-Unregister")}), 0);
    EXPECT_FALSE(fs::exists(ServiceFile()));
}

TEST_F(Program, FullRunReportsItsProgressAndSavesWhatTheBatchRunSaves)
{
    const Testing::CTempFolder temp;
    // The batch run of the same project and save options, meanwhile.
    QProcess batch;
    batch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    batch.start(kProgram, {QString::fromStdString(Example("path-row").string()),
                           QString::fromStdString((temp / "batch.tif").string()), QStringLiteral("-f:tif"),
                           QStringLiteral("-c:80")});
    const QString path = OpenProject(Example("path-row"));
    CSignalRecorder recorder(client, path);
    std::vector<int> states;
    QDBusConnection other = Connect();
    int otherAnswers = 0;
    recorder.onProgress = [&](int) {
        // Another client is answered while this one waits for the result.
        if (Call(other, kApplicationPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"))
                .type() == QDBusMessage::ReplyMessage)
            ++otherAnswers;
        // A client that reads the state from its handler, and waits for the answer, is answered.
        QDBusMessage get = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({kProject, QStringLiteral("ExecutionState")});
        const QDBusMessage reply = client.call(get, QDBus::Block, 5000);
        states.push_back(reply.arguments().value(0).value<QDBusVariant>().variant().toInt());
    };
    ASSERT_EQ(Call(client, path, kProject, QStringLiteral("StartExecution")).type(), QDBusMessage::ReplyMessage);
    QDBusPendingCall result = Send(client, path, kProject, QStringLiteral("GetExecutionResult"));
    recorder.Watch(result, QStringLiteral("GetExecutionResult"));
    ASSERT_TRUE(WaitFor([&] { return recorder.events.contains(QStringLiteral("Reply GetExecutionResult")); }));

    EXPECT_EQ(result.reply().arguments(), (QVariantList{0, QString()}));
    EXPECT_EQ(recorder.events.mid(recorder.events.size() - 2),
              (QStringList{QStringLiteral("End "), QStringLiteral("Reply GetExecutionResult")}));
    ASSERT_GT(recorder.percents.size(), 2u);
    EXPECT_EQ(*std::max_element(recorder.percents.begin(), recorder.percents.end()), 100);
    EXPECT_EQ(otherAnswers, int(recorder.percents.size()));
    Disconnect(other);
    // A signal goes only when the text or the percent changed.
    for (size_t i = 1; i < recorder.progress.size(); ++i)
        EXPECT_NE(recorder.progress[i], recorder.progress[i - 1]) << "signal " << i;
    // Every read was answered: 2 while the run went on, 3 once the server had handled its end.
    ASSERT_EQ(states.size(), recorder.percents.size());
    EXPECT_EQ(states.front(), 2);
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](int s) { return s == 2 || s == 3; }));
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));

    const QString saved = QString::fromStdString((temp / "automation.tif").string());
    const QDBusMessage save =
        Call(client, path, kProject, QStringLiteral("SaveResultingImage"), {saved, QStringLiteral("-f:tif -c:80")});
    ASSERT_EQ(save.type(), QDBusMessage::ReplyMessage) << save.errorMessage().toStdString();
    if (batch.state() != QProcess::NotRunning) batch.waitForFinished(60000);
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 0);
    const STiffImage automation = ReadTiff(temp / "automation.tif");
    EXPECT_GT(automation.width, 1000u);
    EXPECT_EQ(automation.compression, COMPRESSION_JPEG);
    EXPECT_TRUE(automation == ReadTiff(temp / "batch.tif"));
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
}

TEST_F(Program, ResultSavesAreRefusedAsTheBatchRunRefusesThem)
{
    const Testing::CTempFolder temp;
    const fs::path project = CopyExample(temp);
    const QString path = OpenAndRun(project);
    fs::create_directory(temp / "folder");
    std::ofstream(temp / "read-only.tif") << "kept";
    fs::permissions(temp / "read-only.tif", fs::perms::owner_read);
    const auto file = [&](const char* name) { return QString::fromStdString((temp / name).string()); };
    const QString page = QStringLiteral("-f:HTML PTViewer:jpg");
    using Options = Vantor::CStandardBitmapFileSaveArguments;
    const struct {
        QString output;
        QString options;        // over the bus
        QStringList arguments;  // of the batch run
        int message;
    } cases[] = {
        {file("path-row.xqv"), {}, {}, kMessageOutputIsInput},
        {file("view02.jpg"), {}, {}, kMessageOutputIsInput},
        // The page's image would be view03.jpg.
        {file("view03.htm"), QLatin1Char('"') + page + QLatin1Char('"'), {page}, kMessageOutputIsInput},
        {file("folder"), {}, {}, kMessageOutputNotReplaceable},
        {file("read-only.tif"), {}, {}, kMessageOutputNotReplaceable},
        {file("missing/out.tif"), {}, {}, kMessageOutputFolderUnusable},
        {file("r.pcd"), {}, {}, kMessageFormatNotWritable},
        {file("r.xyz"), {}, {}, kMessageFormatNotWritable},
        {file("r.tif"), QStringLiteral("-f:nosuch"), {QStringLiteral("-f:nosuch")}, kMessageFormatNotWritable},
        {file("r.jpg"), QStringLiteral("-c:500"), {QStringLiteral("-c:500")}, Options::kMessageQualityOutOfRange},
        {file("r.jpg"), QStringLiteral("-c:0"), {QStringLiteral("-c:0")}, Options::kMessageQualityOutOfRange},
        {file("r.mov"), QStringLiteral("-qtq:9"), {QStringLiteral("-qtq:9")}, Options::kMessageMovieOptionOutOfRange},
    };
    const std::string projectBytes = ReadBytes(project);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.output + QLatin1Char(' ') + c.options).toStdString());
        const QDBusMessage save = Call(client, path, kProject, QStringLiteral("SaveResultingImage"), {c.output, c.options});
        EXPECT_EQ(save.errorName().toStdString(), Automation::kErrorFailed);
        const SBatchError batch =
            RunBatchUntilError(QStringList{QString::fromStdString(project.string()), c.output} + c.arguments);
        EXPECT_EQ(batch.id, c.message);
        EXPECT_EQ(save.errorMessage(), batch.text) << "the bus and the batch run say the same";
    }
    // Nothing was written.
    EXPECT_EQ(ReadBytes(project), projectBytes);
    EXPECT_EQ(ReadBytes(temp / "view02.jpg"), ReadBytes(Example("path-row").parent_path() / "view02.jpg"));
    EXPECT_EQ(ReadBytes(temp / "read-only.tif"), "kept");
    EXPECT_TRUE(fs::is_empty(temp / "folder"));
    for (const char* name : {"folder.bmp", "view03.htm", "r.pcd", "r.xyz", "r.tif", "r.jpg", "r.mov"})
        EXPECT_FALSE(fs::exists(temp / name)) << name;
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
}

TEST_F(Program, OptionsAreQuotedWordsAndAnUnknownWordIsRefused)
{
    const Testing::CTempFolder temp;
    const QString path = OpenAndRun(CopyExample(temp));
    const auto file = [&](const char* name) { return QString::fromStdString((temp / name).string()); };

    // Unquoted, the template's name is two words.
    const QDBusMessage split = Call(client, path, kProject, QStringLiteral("SaveResultingImage"),
                                    {file("split.htm"), QStringLiteral("-f:HTML PTViewer:jpg")});
    EXPECT_EQ(split.errorName().toStdString(), Automation::kErrorFailed);
    EXPECT_TRUE(split.errorMessage().contains(QStringLiteral("\"PTViewer:jpg\""))) << split.errorMessage().toStdString();
    EXPECT_FALSE(fs::exists(temp / "split.htm"));

    const QDBusMessage saved = Call(client, path, kProject, QStringLiteral("SaveResultingImage"),
                                    {file("page.htm"), QStringLiteral("\"-f:HTML PTViewer:jpg\" -c:20")});
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
    const std::string html = ReadBytes(temp / "page.htm");
    EXPECT_NE(html.find("<img src=\"page.jpg\""), std::string::npos) << html.substr(0, 400);
    EXPECT_EQ(ReadBytes(temp / "page.jpg").rfind("\xFF\xD8\xFF", 0), 0u) << "a JPEG picture beside the page";
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
}

TEST_F(Program, OversizedArgumentsAreRefusedAndTheServiceStays)
{
    const QString huge = QLatin1Char('/') + QString(1 << 20, QLatin1Char('a'));
    const QDBusMessage open = Call(client, kApplicationPath, kApplication, QStringLiteral("OpenProject"), {huge});
    EXPECT_EQ(open.errorName().toStdString(), Automation::kErrorInvalidArgs);
    EXPECT_LT(open.errorMessage().size(), 300) << "the reply never quotes the argument";

    const Testing::CTempFolder temp;
    const QString path = OpenAndRun(CopyExample(temp));
    const QString output = QString::fromStdString((temp / "out.tif").string());
    for (const QVariantList& args : {QVariantList{huge, QString()}, QVariantList{output, huge}}) {
        const QDBusMessage save = Call(client, path, kProject, QStringLiteral("SaveResultingImage"), args);
        EXPECT_EQ(save.errorName().toStdString(), Automation::kErrorInvalidArgs);
        EXPECT_LT(save.errorMessage().size(), 300);
    }
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("SaveAs"), {huge}).errorName().toStdString(),
              Automation::kErrorInvalidArgs);
    EXPECT_FALSE(fs::exists(temp / "out.tif"));
    // Still there, and still serving.
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("SaveResultingImage"), {output, QStringLiteral("-f:tif")}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(fs::exists(temp / "out.tif"));
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
}

TEST_F(Program, ARunOverADamagedPictureTellsEachProblemOnce)
{
    const Testing::CTempFolder temp;
    const fs::path project = CopyExample(temp);
    fs::resize_file(temp / "view03.jpg", 3000);
    const QString path = OpenProject(project);
    CSignalRecorder recorder(client, path);
    ASSERT_EQ(Call(client, path, kProject, QStringLiteral("StartExecution")).type(), QDBusMessage::ReplyMessage);
    const QVariantList result = Call(client, path, kProject, QStringLiteral("GetExecutionResult")).arguments();
    ASSERT_EQ(result.size(), 2);
    EXPECT_NE(result[0].toInt(), 0);
    QStringList lines = result[1].toString().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.join(QLatin1Char(' ')).contains(QStringLiteral("view03.jpg"))) << lines.join(QLatin1Char('|')).toStdString();
    const qsizetype count = lines.size();
    lines.removeDuplicates();
    EXPECT_EQ(lines.size(), count) << result[1].toString().toStdString();
    ASSERT_TRUE(WaitFor([&] { return recorder.EndCount() == 1; }));
    EXPECT_EQ(recorder.ends[0], result[1].toString());
    EXPECT_EQ(Call(client, path, kProject, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
}

} // namespace
