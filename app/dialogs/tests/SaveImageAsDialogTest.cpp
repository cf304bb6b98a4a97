// The save-image-as dialog: what each format and compression offers for grey and colour images,
// the restriction bits, the type switch, the checks on OK, the remembered extension, the comments
// choice, a refused preparation and the quality typed or slid.
#include "DialogTesting.h"

#include "app/dialogs/FileDialogText.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "app/dialogs/SaveImageOptions.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/BitmapIOLibrary.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/quicktime/QuickTimeLibrary.h"
#include "engine/foundation/Configuration.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"
#include "testing/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QtTest/QTest>

namespace {

using namespace DialogTesting;
using Vantor::CBitmapFileCompression;
using Vantor::CBitmapFileFormat;
using Vantor::CBitmapFileSaveArguments;

// A library of three made-up formats: one whose colour type follows the image (with quality
// minimums), one whose parameters are always refused, one with a five-character extension.
class CDescription final : public Vantor::IBitmapFileTemplate {
public:
    explicit CDescription(std::string text) : m_text(std::move(text)) {}
    std::string GetDescription() const override { return m_text; }
    bool Run(const CBitmapFileSaveArguments&, Vantor::CMultiResolutionBitmap&, Vantor::CError&,
             Vantor::IProgressNotifier2*) const override
    {
        return false;
    }
    bool GetImageFileName(std::string&, const CBitmapFileSaveArguments&) const override { return false; }

private:
    std::string m_text;
};

// The text is a file filter: a label and its pattern, each closed by a bar. The format tables
// below keep the addresses of these objects, so they have to live at namespace scope.
const CDescription kFixedDescription("Fixed colour (*.fxc)|*.fxc|");
const CDescription kRefusedDescription("Refused (*.ref)|*.ref|");
const CDescription kLongDescription("Long extension (*.jpeg)|*.jpeg|");
// The 30 and 20 are the lowest quality for colour and for grey. An image that arrives with quality
// 5 is shown as 30 in colour and as 20 in grey.
constexpr CBitmapFileCompression kFixedCompressions[] = {{"default", 0x1F, 0, 0, 0, 30, 20, 0}};
constexpr CBitmapFileCompression kPlainCompressions[] = {{"none", 0x1F, 0, 0, 0, -1, -1, 0}};
// With kFormatColourFromFirstLayer the one enabled colour button follows the image: true colour
// for a colour image, grey for a grey one.
const CBitmapFileFormat kFixedFormat = {"fixed", nullptr, Vantor::kFormatColourFromFirstLayer, -1, -1,
                                        Vantor::kUsageAll, kFixedCompressions, 1, ".fxc", 1, 0, &kFixedDescription, 0};
// CheckSaveParameters recognises this format by its name, so the name here and the one tested
// there must stay the same.
const CBitmapFileFormat kRefusedFormat = {"refused", nullptr, 0, -1, -1, Vantor::kUsageAll, kPlainCompressions, 1,
                                          ".ref", 1, 0, &kRefusedDescription, 0};
// The extension has five characters with its dot, one more than the dialog remembers, so the next
// dialog proposes ".jpe".
const CBitmapFileFormat kLongFormat = {"long", nullptr, 0, -1, -1, Vantor::kUsageAll, kPlainCompressions, 1,
                                       ".jpeg", 1, 0, &kLongDescription, 0};
// Tests compare GetSelectedFormat with the addresses of these objects, so the dialog has to hand
// back the registered object itself and not a copy.
const CBitmapFileFormat* const kTestFormats[] = {&kFixedFormat, &kRefusedFormat, &kLongFormat};

// Just the format list, the acceptance by name and the parameter check matter here. Reading,
// loading and saving report failure, because the dialog collects arguments and is accepted without
// an image being written.
class CTestLibrary final : public Vantor::BitmapIOInternal::CBitmapIOLibrary {
public:
    const char* GetName() const override { return "test"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override { return kTestFormats; }
    bool GetFileInformation(const std::string&, Vantor::CBitmapFileInformation&, Vantor::CError&) override
    {
        return false;
    }
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> Load(const std::string&, Vantor::CIntPoint,
                                                           Vantor::IProgressNotifier2*,
                                                           const Vantor::CBitmapFileInformation&,
                                                           Vantor::CTileMemoryManager*, int32_t, Vantor::CError&) override
    {
        return nullptr;
    }
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override
    {
        // Arguments for tif, png or jpg find no entry among the three formats and are declined,
        // which leaves them to the libraries that own those names.
        return FindOwnFormat(arguments.GetFormatName()) != nullptr;
    }
    // Returning false makes OK end the dialog as rejected; every other format passes with its
    // arguments unchanged.
    bool CheckSaveParameters(CBitmapFileSaveArguments& arguments) override { return !arguments.IsFormat("refused"); }
    bool Save(Vantor::CMultiResolutionBitmapView&, Vantor::CError&, Vantor::CIntPoint, Vantor::CIntPoint,
              Vantor::IProgressNotifier2*, const CBitmapFileSaveArguments&, const Vantor::CImageNumber*) override
    {
        return false;
    }
};

void RegisterTestLibrary()
{
    // The fixture calls this before each test, while the registry outlives them all. The
    // initialiser of a local static runs once per process, so the library is registered a single
    // time.
    static const bool registered = [] {
        Vantor::BitmapIOInternal::RegisterLibrary(Vantor::MakeCounted<CTestLibrary>());
        return true;
    }();
    (void)registered;
}

// Arguments of an image as the image windows make them: its name, grey or colour, 16 bits asked.
CBitmapFileSaveArguments ImageArguments(const std::string& name, bool grey)
{
    CBitmapFileSaveArguments arguments;
    arguments.fileName = name;
    // The table of formats expects these two values back after OK as 8 for grey and 16 for colour.
    arguments.colourType = grey ? Vantor::kColourTypeGrey : Vantor::kColourTypeTrueColour;
    // While 16 bits are asked, TIFF does not list JPEG compression. A test that needs that pair
    // sets this to false before it opens the dialog.
    arguments.sixteenBits = true;
    arguments.width = 640;
    arguments.height = 480;
    return arguments;
}

// Callers receive a reference, so the id must belong to a control of type T in the dialog. The
// expectation prints the id when it does not.
template <class T>
T& Control(QWidget& dialog, int id)
{
    T* control = FindControlAs<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return *control;
}

} // namespace

// Beside the state's own namespace, where the test framework's printer looks for it.
static void PrintTo(const SCheckState& state, std::ostream* out)
{
    *out << (state.enabled ? "enabled" : "disabled") << (state.ticked ? ", ticked" : ", clear");
}

namespace {

// Both properties travel in one value, so a single comparison covers them and a failure prints
// both through PrintTo.
SCheckState CheckOf(QWidget& dialog, int id)
{
    auto& check = Control<QCheckBox>(dialog, id);
    return {check.isEnabled(), check.isChecked()};
}

// Ids are collected in the fixed order of the loop, so an expected list has to follow that order.
// It tells which buttons can be pressed, not which one is chosen.
std::vector<int> EnabledRadios(QWidget& dialog)
{
    std::vector<int> ids;
    for (int id : {kControlTrueColour, kControlGrey, kControlPalette256, kControlPalette16, kControlBlackWhite})
        if (Control<QRadioButton>(dialog, id).isEnabled()) ids.push_back(id);
    return ids;
}

// Each row of the combo carries the address of its compression as an integer. The name is read
// from that entry, so the tests do not depend on the label the user sees.
QStringList CompressionNames(QWidget& dialog)
{
    QStringList names;
    auto& combo = Control<QComboBox>(dialog, kControlCompression);
    for (int i = 0; i < combo.count(); ++i)
        names << QString::fromLatin1(reinterpret_cast<const CBitmapFileCompression*>(combo.itemData(i).value<quintptr>())->name);
    return names;
}

// Chooses the type of the format as the user does.
bool ChooseFormat(CSaveImageAsDialog& dialog, const char* name)
{
    return dialog.ChooseType([name](const CBitmapFileFormat& format) { return format.MatchesName(name); });
}

bool ChooseCompression(CSaveImageAsDialog& dialog, const char* name)
{
    // indexOf gives -1 for a name that is not offered, and the caller gets false with the combo
    // untouched. Otherwise changing the index emits the combo's signal, so the dialog reacts as it
    // does to a user's choice.
    const int row = int(CompressionNames(dialog).indexOf(QString::fromLatin1(name)));
    if (row < 0) return false;
    Control<QComboBox>(dialog, kControlCompression).setCurrentIndex(row);
    return true;
}

// Each test starts from the same state: the remembered choices and the comments setting outlive a
// dialog, so the constructor resets both before a test opens one.
class SaveImageAsDialogTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration. The recording interface stands before
    // m_scope, so it exists when the scope takes it and is destroyed after the scope ends.
    SaveImageAsDialogTest() : m_scope(ui)
    {
        RegisterTestLibrary();
        // Without this, the extension accepted in one test would replace the extension proposed in
        // the next.
        CSaveImageAsDialog::ForgetRememberedChoices();
        // With -1 stored, the comments box opens ticked for a TIFF, which the comments test relies
        // on.
        Configuration().SetSaveComments(-1);
    }

    static Vantor::CApplicationConfiguration& Configuration()
    {
        return Vantor::CApplication::GetInstance().GetConfiguration();
    }

    // The dialog writes into the caller's arguments as soon as a choice is made, before OK, so the
    // arguments must outlive it. Tests declare them first for that reason.
    std::unique_ptr<CSaveImageAsDialog> Open(CBitmapFileSaveArguments& arguments)
    {
        auto dialog = std::make_unique<CSaveImageAsDialog>(arguments, CZebFileDialog::kOverwritePrompt);
        // The accepted path is this folder plus the name. As it starts empty, the overwrite
        // question comes up just for files a test has put there.
        dialog->OpenFolder(QString::fromStdString(temp.Path().string()));
        // open() returns at once instead of waiting for an answer, so the test can drive the
        // controls itself. The events are then processed so that the dialog is shown before
        // anything is checked.
        dialog->open();
        ProcessEvents();
        return dialog;
    }

    // Takes the place of real message boxes: it records what was told and replies from the answers
    // a test has queued.
    CRecordingUserInterface ui;
    Testing::CTempFolder temp;

private:
    CUserInterfaceScope m_scope;
};

TEST_F(SaveImageAsDialogTest, EachFormatAndCompressionOffersItsColoursChecksAndQuality)
{
    const SCheckState free{true, false};
    const SCheckState freeTicked{true, true};
    const SCheckState off{false, false};
    // Ticked but not changeable: a layered PSD must be saved with alpha, so the user sees the
    // choice without being able to undo it.
    const SCheckState fixedOn{false, true};
    const struct Case {
        const char* what;
        const char* format;
        const char* compression;
        bool grey;
        bool sixteenWanted; // TIFF offers JPEG once 16 bits are off
        bool layers;
        std::vector<int> radios;
        SCheckState sixteenBits;
        SCheckState alpha;
        int quality; // shown; 0: the slider is off
        int32_t savedType;
    } cases[] = {
        {"tif, jpeg, colour", "tif", "jpeg", false, false, false, {kControlTrueColour}, off, off, 5, 16},
        {"tif, jpeg, grey", "tif", "jpeg", true, false, false, {kControlGrey}, off, off, 5, 8},
        {"tif, none, colour", "tif", "none", false, true, false, {kControlTrueColour}, freeTicked, free, 0, 16},
        {"tif, none, grey", "tif", "none", true, true, false, {kControlGrey}, freeTicked, free, 0, 8},
        {"tif, none, 8 bits", "tif", "none", false, false, false, {kControlTrueColour}, free, free, 0, 16},
        {"psd-ml, colour", "psd-ml", "none", false, true, true, {kControlTrueColour}, freeTicked, fixedOn, 0, 16},
        {"jpg, colour", "jpg", "jpeg", false, true, false, {kControlTrueColour}, off, off, 5, 16},
        {"colour from the image, colour", "fixed", "default", false, true, false, {kControlTrueColour}, off, off, 30, 16},
        {"colour from the image, grey", "fixed", "default", true, true, false, {kControlGrey}, off, off, 20, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmapFileSaveArguments arguments = ImageArguments("picture.png", c.grey);
        arguments.sixteenBits = c.sixteenWanted;
        // A quality of 5 lies under both minimums of the fixed format, so its rows show 30 and 20,
        // while the JPEG rows keep the 5.
        arguments.quality = 5;
        Vantor::CBitmapFileLayerSet layers;
        layers.layers.resize(2);
        // The layer set is declared before the dialog and so outlives it, as the arguments hold
        // its address and not the layers.
        if (c.layers) arguments.layers = &layers;
        auto dialog = Open(arguments);
        ASSERT_TRUE(ChooseFormat(*dialog, c.format));
        ASSERT_TRUE(ChooseCompression(*dialog, c.compression)) << CompressionNames(*dialog).join(' ').toStdString();
        EXPECT_EQ(EnabledRadios(*dialog), c.radios);
        EXPECT_EQ(CheckOf(*dialog, kControlSixteenBits), c.sixteenBits);
        EXPECT_EQ(CheckOf(*dialog, kControlAlpha), c.alpha);
        auto& slider = Control<QSlider>(*dialog, kControlQualitySlider);
        EXPECT_EQ(slider.isEnabled(), c.quality != 0);
        EXPECT_EQ(Control<QLineEdit>(*dialog, kControlQualityEdit).isEnabled(), c.quality != 0);
        // A slider that is off rests at 1, not at the 5 from the arguments.
        EXPECT_EQ(slider.value(), c.quality != 0 ? c.quality : 1);
        EXPECT_TRUE(arguments.IsFormat(c.format));
        EXPECT_STREQ(arguments.GetCompressionName(), c.compression);
        // The saved flags follow the tick and not whether the box is enabled: the layered PSD gets
        // alpha although its box is disabled.
        EXPECT_EQ(arguments.sixteenBits, c.sixteenBits.ticked);
        EXPECT_EQ(arguments.alpha, c.alpha.ticked);

        // OK keeps the colour type of the image.
        ui.records.clear();
        // The name has no extension, so OK adds the default one of the chosen format, for example
        // "out" becomes "out.jpg" for JPEG.
        dialog->SetFileNameText(QStringLiteral("out"));
        dialog->ClickOk();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << (ui.records.empty() ? "" : ui.records[0].box.text.toStdString());
        EXPECT_EQ(arguments.colourType, c.savedType);
        EXPECT_EQ(QFileInfo(QString::fromStdString(arguments.fileName)).fileName(),
                  QStringLiteral("out") + QString::fromLatin1(Vantor::BitmapIO::FindFormat(c.format)->defaultExtension));
    }
}

TEST_F(SaveImageAsDialogTest, RestrictionBitsHideTheChecksAndDropPackBitsAndLzw)
{
    const struct {
        uint32_t bits;
        bool sixteenBits;
        bool alpha;
        QStringList compressions;
    } cases[] = {
        {0, true, true, {"none", "packbits", "LZW"}},
        {Vantor::kSaveDialogNoSixteenBits, false, true, {"none", "packbits", "LZW"}},
        {Vantor::kSaveDialogNoAlpha, true, false, {"none", "packbits", "LZW"}},
        {Vantor::kSaveDialogNoPackBitsOrLzw, true, true, {"none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        CBitmapFileSaveArguments arguments = ImageArguments("picture.tif", false);
        // The bits have to be set before Open, which builds the controls from them.
        arguments.dialogOptions = c.bits;
        auto dialog = Open(arguments);
        // The extension of the proposed name selects the type, here without any choice by the
        // user.
        EXPECT_EQ(dialog->GetSelectedFormat()->name, std::string("tif"));
        // A restricted check is hidden and not merely disabled. isVisible is also false for a
        // child of a window that is not shown, so the check needs the dialog opened first.
        EXPECT_EQ(Control<QCheckBox>(*dialog, kControlSixteenBits).isVisible(), c.sixteenBits);
        EXPECT_EQ(Control<QCheckBox>(*dialog, kControlAlpha).isVisible(), c.alpha);
        // The list is compared whole and in order. JPEG is missing from every row because these
        // arguments ask for 16 bits.
        EXPECT_EQ(CompressionNames(*dialog), c.compressions);
    }
}

TEST_F(SaveImageAsDialogTest, SwitchingFromTiffToJpegRewritesTheNameAndRefillsTheCompressions)
{
    CBitmapFileSaveArguments arguments = ImageArguments("holiday.tif", false);
    auto dialog = Open(arguments);
    EXPECT_EQ(dialog->GetFileNameText(), QStringLiteral("holiday.tif"));
    EXPECT_TRUE(CompressionNames(*dialog).contains(QStringLiteral("packbits")));

    ASSERT_TRUE(ChooseFormat(*dialog, "jpg"));
    EXPECT_EQ(dialog->GetFileNameText(), QStringLiteral("holiday.jpg"));
    EXPECT_EQ(CompressionNames(*dialog), QStringList{QStringLiteral("jpeg")});
    EXPECT_TRUE(arguments.IsFormat("jpg"));
    EXPECT_FALSE(Control<QCheckBox>(*dialog, kControlSixteenBits).isEnabled());

    // A name with an extension no type lists gets the chosen format's; the file asked about before
    // it is replaced is that one.
    MakeFiles(temp.Path(), {"typed.jpg"});
    // Answering No keeps the dialog open with its name, so the second OK asks again and is
    // answered with Yes.
    ui.answers = {kAnswerNo};
    dialog->SetFileNameText(QStringLiteral("typed.xyz"));
    dialog->ClickOk();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_TRUE(ui.Texts()[0].contains(QStringLiteral("typed.jpg"))) << ui.Texts()[0].toStdString();
    ui.answers = {kAnswerYes};
    dialog->ClickOk();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(arguments.fileName, (temp / "typed.jpg").string());
}

// The rows show the rule in order: a known extension wins over the type shown, in either case of
// letters; a missing extension is added; an unknown one is replaced, as "x.unknown" becomes
// "x.png".
TEST_F(SaveImageAsDialogTest, ATypedExtensionChoosesItsTypeAndTheNameStays)
{
    const struct {
        const char* shown; // the type chosen before OK
        const char* typed;
        const char* format;
        const char* saved;
    } cases[] = {
        {"tif", "x.jpg", "jpg", "x.jpg"},
        {"tif", "x.JPG", "jpg", "x.JPG"},
        {"jpg", "x.png", "png", "x.png"},
        {"jpg", "x.tiff", "tif", "x.tiff"},
        {"tif", "x.tif", "tif", "x.tif"},
        {"tif", "x", "tif", "x.tif"},
        {"png", "x.unknown", "png", "x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CBitmapFileSaveArguments arguments = ImageArguments("picture.tif", false);
        auto dialog = Open(arguments);
        ASSERT_TRUE(ChooseFormat(*dialog, c.shown));
        dialog->SetFileNameText(QString::fromLatin1(c.typed));
        // A real mouse press on the button, so the typed name takes the same way as the user's.
        QTest::mouseClick(FindControl(dialog.get(), kControlFileOk), Qt::LeftButton);
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(arguments.IsFormat(c.format)) << arguments.GetFormatName();
        EXPECT_EQ(arguments.fileName, (temp / c.saved).string());
        EXPECT_EQ(dialog->GetSelectedFormat()->name, std::string(c.format));
    }
}

TEST_F(SaveImageAsDialogTest, AnImageTooLargeForTheFormatIsToldAndTheDialogStaysOpen)
{
    CBitmapFileSaveArguments arguments = ImageArguments("wide.jpg", false);
    // JPEG stores width and height in 16 bits, so 65535 is the most it can hold and 70000 does not
    // fit.
    arguments.width = 70000;
    auto dialog = Open(arguments);
    ASSERT_TRUE(arguments.IsFormat("jpg"));
    dialog->ClickOk();
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0], LoadResourceString(kMessageImageTooLargeForFormat));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    // TIFF has no limit.
    ASSERT_TRUE(ChooseFormat(*dialog, "tif"));
    dialog->ClickOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Still the one message from the JPEG attempt: the second OK told nothing.
    EXPECT_EQ(ui.Texts().size(), 1u);
}

TEST_F(SaveImageAsDialogTest, AFiveCharacterExtensionIsRememberedAsFourWithItsFormat)
{
    {
        // The inner block destroys this dialog before the next one opens, so whatever carries over
        // must be kept outside the dialog object.
        CBitmapFileSaveArguments arguments = ImageArguments("first.png", false);
        auto dialog = Open(arguments);
        ASSERT_TRUE(ChooseFormat(*dialog, "long"));
        dialog->ClickOk();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        // The cut applies to the memory alone; the file saved now keeps the full extension.
        EXPECT_EQ(arguments.fileName, (temp / "first.jpeg").string());
    }
    CBitmapFileSaveArguments next = ImageArguments("second.png", false);
    auto dialog = Open(next);
    // ".jpeg" is remembered as ".jpe", which is not the extension of the format. The format is
    // therefore remembered too, and the next line finds it selected.
    EXPECT_EQ(dialog->GetFileNameText(), QStringLiteral("second.jpe"));
    EXPECT_EQ(dialog->GetSelectedFormat(), &kLongFormat);

    // Arguments that switch the memory off keep their own extension.
    CBitmapFileSaveArguments own = ImageArguments("third.png", false);
    own.rememberExtension = false;
    auto plain = Open(own);
    EXPECT_EQ(plain->GetFileNameText(), QStringLiteral("third.png"));
    EXPECT_STREQ(plain->GetSelectedFormat()->name, "png");
}

TEST_F(SaveImageAsDialogTest, TheCommentsChoiceIsStoredOnOkAndOnCancel)
{
    const auto stored = [] {
        // 99 comes back when nothing is stored, so reading 0 proves that the choice was written to
        // the user's configuration and not just held in memory.
        return int32_t(Vantor::GetConfiguration().ReadInt(Vantor::kConfigCurrentUser, Vantor::kOptionsKey, "SaveComments", 99));
    };
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // The cancelled pass leaves 0 behind. Resetting it gives the second pass the same ticked
        // box to click.
        Configuration().SetSaveComments(-1);
        CBitmapFileSaveArguments arguments = ImageArguments("picture.tif", false);
        auto dialog = Open(arguments);
        auto& comments = Control<QCheckBox>(*dialog, kControlSaveComments);
        ASSERT_TRUE(comments.isEnabled());
        EXPECT_TRUE(comments.isChecked());
        comments.click();
        // The click reaches the arguments at once, before the dialog is closed either way.
        EXPECT_EQ(arguments.allMetadata, 0);
        if (ok) dialog->ClickOk();
        else dialog->reject();
        EXPECT_EQ(Configuration().GetSaveComments(), 0);
        EXPECT_EQ(stored(), 0);
    }

    // TIFF with JPEG cannot hold them: the check is off.
    CBitmapFileSaveArguments arguments = ImageArguments("picture.tif", false);
    // JPEG compression is listed for TIFF just when 16 bits are off, so without this line the
    // choice below would not find its row.
    arguments.sixteenBits = false;
    auto dialog = Open(arguments);
    ASSERT_TRUE(ChooseCompression(*dialog, "jpeg"));
    EXPECT_FALSE(Control<QCheckBox>(*dialog, kControlSaveComments).isEnabled());
}

TEST_F(SaveImageAsDialogTest, ARefusedPreparationOfTheFormatsParametersCancels)
{
    CBitmapFileSaveArguments arguments = ImageArguments("picture.ref", false);
    auto dialog = Open(arguments);
    ASSERT_EQ(dialog->GetSelectedFormat(), &kRefusedFormat);
    dialog->ClickOk();
    // A refusal closes the dialog, unlike an image that is too large, which is told and leaves the
    // dialog open for another format.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());

    // Through the service, as the callers run it.
    CBitmapFileSaveArguments again = ImageArguments("picture.ref", false);
    // The recording interface answers the dialog that the service runs with the queued path, so
    // each run needs one answer pushed before it.
    ui.dialogAnswers.push_back(SaveImageAsFile(QString::fromStdString((temp / "picture.ref").string())));
    EXPECT_FALSE(RunSaveImageAsDialog(again, temp.Path().string()));
    CBitmapFileSaveArguments tiff = ImageArguments("picture.ref", false);
    // Same starting name as before, but the answer ends in ".tif". The format follows it, and the
    // refusal no longer applies.
    ui.dialogAnswers.push_back(SaveImageAsFile(QString::fromStdString((temp / "picture.tif").string())));
    EXPECT_TRUE(RunSaveImageAsDialog(tiff, temp.Path().string()));
    EXPECT_EQ(tiff.fileName, (temp / "picture.tif").string());
}

TEST_F(SaveImageAsDialogTest, AMovieAsksTheMovieEditorWhenOneIsInstalledAndElseKeepsItsSettings)
{
    const struct {
        bool installed;
        bool confirmed;
        int result;
    } cases[] = {{false, false, QDialog::Accepted}, {true, true, QDialog::Accepted}, {true, false, QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << c.confirmed);
        int asked = 0;
        if (c.installed)
            Vantor::SetQuickTimeSaveParametersEditor([&](CBitmapFileSaveArguments& edited) {
                // The editor runs inside ClickOk and must find the movie's parameters already
                // prepared; its result decides whether the dialog is accepted.
                ++asked;
                EXPECT_NE(edited.GetFormatParameters(), nullptr);
                return c.confirmed;
            });
        CBitmapFileSaveArguments arguments = ImageArguments("tour.png", false);
        auto dialog = Open(arguments);
        ASSERT_TRUE(ChooseFormat(*dialog, "mov"));
        dialog->ClickOk();
        // The editor is global and captures asked and c by reference, so it is removed before they
        // go out of scope and before another pass or test could call it.
        Vantor::SetQuickTimeSaveParametersEditor({});
        EXPECT_EQ(dialog->result(), c.result);
        EXPECT_EQ(asked, c.installed ? 1 : 0);
        // The full name is in the arguments even when the editor is cancelled, so callers have to
        // go by the result and not by the name.
        EXPECT_EQ(arguments.fileName, (temp / "tour.mov").string());
    }
}

TEST_F(SaveImageAsDialogTest, TheQualitySavedIsTheOneTypedOrSlid)
{
    CBitmapFileSaveArguments arguments = ImageArguments("picture.fxc", false);
    arguments.quality = 50;
    auto dialog = Open(arguments);
    ASSERT_EQ(dialog->GetSelectedFormat(), &kFixedFormat);
    auto& edit = Control<QLineEdit>(*dialog, kControlQualityEdit);
    auto& slider = Control<QSlider>(*dialog, kControlQualitySlider);

    // Selecting everything makes the keys replace the old text. After the first key the edit holds
    // "9", below the minimum of 30; ending at 90 needs that text to stay as typed until the second
    // key.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("90"));
    EXPECT_EQ(slider.value(), 90);
    EXPECT_EQ(arguments.quality, 90);

    // Below the minimum (30 for colour) the slider stops at it; not a number moves it there too
    // and keeps the quality; OK refuses the text.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("12"));
    EXPECT_EQ(slider.value(), 30);
    EXPECT_EQ(arguments.quality, 30);
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(slider.value(), 30);
    EXPECT_EQ(arguments.quality, 30);
    // The edit still holds "x", so OK tells one message and does not accept, although the quality
    // in the arguments is a valid 30.
    dialog->ClickOk();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ui.Texts().size(), 1u);

    // Keys on the slider move the quality and the edit.
    slider.setFocus();
    // End goes to the top of the range, 255, and Left then takes one step down to 254.
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(arguments.quality, 255);
    EXPECT_EQ(edit.text(), QStringLiteral("255"));
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_EQ(arguments.quality, 254);

    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("90"));
    dialog->ClickOk();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(arguments.quality, 90);
}

} // namespace
