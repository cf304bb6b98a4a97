/*
 * Extends the file dialog with a panel for compression, quality, colours, sixteen bits, alpha and
 * comments, and writes the choices straight into the caller's save arguments. Each change of a
 * control updates the arguments and then runs UpdateControls, which repeats a pass over the
 * mutually dependent options until they agree or three passes are done. The user's wishes for
 * colours, depth and alpha are kept apart from the values in force, so a format that cannot meet
 * them does not erase them. On OK the name, type and size are checked, and done writes the final
 * path and prepares the arguments. The last format and extension live in globals shared by later
 * dialogs.
 */
#include "app/dialogs/SaveImageAsDialog.h"

#include "app/dialogs/FileDialogText.h"
#include "app/dialogs/SaveImageOptions.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>

using Vantor::CBitmapFileCompression;
using Vantor::CBitmapFileFormat;
using Vantor::CBitmapFileSaveArguments;

namespace {

// Items of the panel's texts.
enum EText {
    kTextCaption = 0, kTextCompression = 1, kTextQuality = 2, kTextColours = 3, kTextPalette256 = 4,
    kTextPalette16 = 5, kTextBlackWhite = 6, kTextSixteenBits = 7, kTextAlpha = 8, kTextComments = 9, kTextHelp = 10,
};

constexpr int kQualityLowest = 1;
constexpr int kQualityHighest = 255;
constexpr int kControlCompressionLabel = 1363;
constexpr int kControlQualityLabel = 1012;

// What the dialog remembers within one run of the program.
QString g_rememberedExtension; // with its dot, at most four characters
// Set in OnFileNameOK and looked up again by InitialFilterIndex, which uses it to choose between
// several types with the same extension.
std::string g_rememberedFormat; // the format's name

QString Text(int item)
{
    return DialogText(kSaveImageAsTemplate, item);
}

bool EqualsNoCase(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The part of a format's description before the first '|': the text of its type entry.
QString DisplayName(const CBitmapFileFormat& format)
{
    // This text is also the key that ties an entry of the type list to its format, in the
    // constructor and in InitialFilterIndex.
    return QString::fromStdString(format.GetDescription()).section(QLatin1Char('|'), 0, 0);
}

// The extension (with its dot) is one of those the format's type lists.
bool TakesExtension(const CBitmapFileFormat& format, const QString& ext)
{
    // A name without extension fits no format, even one that has no default extension.
    if (ext.isEmpty()) return false;
    if (format.defaultExtension && ext.compare(QLatin1String(format.defaultExtension), Qt::CaseInsensitive) == 0)
        return true;
    // The patterns must equal "*" plus the extension as a whole, so ".tif" does not match a
    // pattern "*.tiff" here. InitialFilterIndex is looser and looks for the extension anywhere in
    // the pattern.
    for (const SFileFilter& filter : ParseFileFilters(QString::fromStdString(format.GetDescription()) + QLatin1Char('|')))
        for (const QString& pattern : filter.patterns)
            if (pattern.compare(QLatin1Char('*') + ext, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The name proposed from the arguments, written back into them: the remembered extension when the
// arguments allow it, else ".tif" for a name without extension.
QString PrepareProposedName(CBitmapFileSaveArguments& arguments)
{
    QString name = QString::fromStdString(arguments.fileName);
    // An empty name stays empty, so that no bare extension is proposed.
    if (name.isEmpty()) return name;
    if (arguments.rememberExtension && !g_rememberedExtension.isEmpty())
        name = ReplaceExtension(name, g_rememberedExtension);
    else if (FileExtension(name).isEmpty())
        name += QStringLiteral(".tif");
    // The constructor reads the name from the arguments again, so they must hold the same text as
    // the name field.
    arguments.fileName = name.toStdString();
    return name;
}

// The type first shown: one whose patterns hold the name's extension, preferring the remembered
// format's; 0 when none does.
int InitialFilterIndex(const QString& filterText, const QString& name)
{
    const QString ext = FileExtension(QFileInfo(name).fileName()).toLower();
    if (ext.isEmpty()) return 0;
    QString remembered;
    if (!g_rememberedFormat.empty())
        if (const CBitmapFileFormat* format = Vantor::BitmapIO::FindFormat(g_rememberedFormat))
            remembered = DisplayName(*format);
    // Positions count from 1, which leaves 0 free for no match. With candidates at 2 and 5, the
    // result is 2 when no format is remembered, the position of the remembered type when it is one
    // of them, and otherwise 5.
    int first = 0;
    int last = 0;
    int index = 0;
    for (const SFileFilter& filter : ParseFileFilters(filterText)) {
        ++index;
        // A containment test, so ".tif" also finds a pattern "*.tiff".
        const bool candidate = std::any_of(filter.patterns.begin(), filter.patterns.end(), [&ext](const QString& pattern) {
            return pattern.contains(ext, Qt::CaseInsensitive);
        });
        if (!candidate) continue;
        if (first == 0) first = index;
        last = index;
        if (!remembered.isEmpty() && filter.name == remembered) return index;
    }
    return remembered.isEmpty() ? first : last;
}

Vantor::CApplicationConfiguration& Configuration()
{
    return Vantor::CApplication::GetInstance().GetConfiguration();
}

} // namespace

// The dialog holds a reference to the arguments and changes them while it is open, even if it is
// cancelled later, so they must outlive it. The source type is reduced to grey or true colour, and
// the wishes start from the values the caller passed.
CSaveImageAsDialog::CSaveImageAsDialog(CBitmapFileSaveArguments& arguments, unsigned flags, QWidget* parent)
    : CZebFileDialog(false, QString(), PrepareProposedName(arguments), flags,
                     QString::fromStdString(Vantor::BitmapIO::GetSaveFilter(arguments)), parent),
      m_arguments(arguments),
      m_sourceType(arguments.colourType == Vantor::kColourTypeGrey ? Vantor::kColourTypeGrey
                                                                   : Vantor::kColourTypeTrueColour),
      m_wantedColourType(arguments.colourType), m_wantedSixteenBits(arguments.sixteenBits),
      m_wantedAlpha(arguments.alpha)
{
    setWindowTitle(Text(kTextCaption));
    SetHelpId(kSaveImageAsTemplate);
    const QString name = QString::fromStdString(arguments.fileName);
    SetFilterIndex(InitialFilterIndex(QString::fromStdString(Vantor::BitmapIO::GetSaveFilter(arguments)), name));
    // The quality field is the one control named for validation; ValidateControl answers for it.
    const std::array<int, 1> validated{kControlQualityEdit};
    SetValidatedControls(validated);
    // The panel has to exist before the lines below, which use its slider, lists and check boxes.
    SetPanel(BuildPanel());

    // The types' formats.
    if (auto* types = FindControlAs<QComboBox>(this, kControlTypeCombo)) {
        for (const CBitmapFileFormat* format : Vantor::BitmapIO::GetFormats()) {
            // Formats with a zero saveFilterId are left out, as are those whose text is missing
            // from the type list.
            if (format->saveFilterId == 0) continue;
            const QString text = DisplayName(*format);
            if (types->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
                m_formatMap.emplace(text, format->name);
        }
    }
    // Only the display is clamped: an argument of 0 shows as 1 but stays 0 until a later step
    // changes it.
    ShowQuality(std::clamp(m_arguments.quality, kQualityLowest, kQualityHighest));
    // The length counts the dot, so ".tiff" with five characters is passed on as "tiff" while
    // longer endings are ignored.
    if (const QString ext = FileExtension(name); !ext.isEmpty() && ext.size() <= 5) SetDefaultExtension(ext.mid(1));
    // Filled without a restriction first, because UpdateControls needs a selected compression to
    // work from and narrows the list itself.
    FillCompressionList(GetSelectedFormat(), nullptr);
    // Hidden check boxes are also skipped in UpdatePass, so the caller's flags stay untouched.
    if (m_arguments.dialogOptions & Vantor::kSaveDialogNoSixteenBits) HideControl(kControlSixteenBits);
    if (m_arguments.dialogOptions & Vantor::kSaveDialogNoAlpha) HideControl(kControlAlpha);
    UpdateControls();
    // The stored setting replaces whatever the caller put into allMetadata; done writes it back.
    m_arguments.allMetadata = Configuration().GetSaveComments();
    m_comments->setChecked(m_arguments.allMetadata != 0);
    InitDialog();
    resize(760, 600);
}

CSaveImageAsDialog::~CSaveImageAsDialog() = default;

// Goes through the type list from the top and selects the first entry that has a format and
// satisfies the test. The selection stays as it is when the result is false.
bool CSaveImageAsDialog::ChooseType(const std::function<bool(const CBitmapFileFormat&)>& fits)
{
    auto* types = FindControlAs<QComboBox>(this, kControlTypeCombo);
    if (!types) return false;
    for (int i = 0; i < types->count(); ++i) {
        const CBitmapFileFormat* format = GetFormatOfType(types->itemText(i));
        if (format && fits(*format)) {
            types->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// Affects the whole process: the next dialog opens without a remembered extension or format.
void CSaveImageAsDialog::ForgetRememberedChoices()
{
    g_rememberedExtension.clear();
    g_rememberedFormat.clear();
}

// Creates the panel's controls and connects them. The handlers follow one pattern: store the
// choice in the arguments, and in a wish member where there is one, then let UpdateControls settle
// the rest.
QWidget* CSaveImageAsDialog::BuildPanel()
{
    auto* panel = new QWidget(this);
    auto* compressionLabel = Numbered(new QLabel(Text(kTextCompression), panel), kControlCompressionLabel);
    m_compression = Numbered(new QComboBox(panel), kControlCompression);
    compressionLabel->setBuddy(m_compression);
    connect(m_compression, &QComboBox::currentIndexChanged, this, [this] {
        // An entry carries the address of its compression record as an integer. An empty list has
        // no current data, which converts to 0 and so to a null pointer.
        const auto* compression = reinterpret_cast<const CBitmapFileCompression*>(m_compression->currentData().value<quintptr>());
        if (compression) m_arguments.SetCompressionName(compression->name);
        UpdateControls();
    });

    auto* qualityLabel = Numbered(new QLabel(Text(kTextQuality), panel), kControlQualityLabel);
    m_slider = Numbered(new QSlider(Qt::Horizontal, panel), kControlQualitySlider);
    m_slider->setRange(kQualityLowest, kQualityHighest);
    m_slider->setPageStep(16);
    m_qualityEdit = Numbered(new QLineEdit(panel), kControlQualityEdit);
    m_qualityEdit->setMaximumWidth(m_qualityEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    qualityLabel->setBuddy(m_slider);
    // valueChanged is also emitted when code moves the slider, which is why OnSliderMoved tests
    // m_showingQuality. textEdited below comes only from typing, so setText needs no such guard.
    connect(m_slider, &QSlider::valueChanged, this, &CSaveImageAsDialog::OnSliderMoved);
    connect(m_qualityEdit, &QLineEdit::textEdited, this, &CSaveImageAsDialog::OnQualityEdited);

    auto* colours = Numbered(new QGroupBox(Text(kTextColours), panel), kControlColourGroup);
    auto* colourLayout = new QVBoxLayout(colours);
    m_colours = new QButtonGroup(this);
    const struct {
        int id;
        int32_t type;
        QString text;
    } radios[] = {
        {kControlTrueColour, Vantor::kColourTypeTrueColour, LoadResourceString(kMessageTrueColour8)},
        {kControlGrey, Vantor::kColourTypeGrey, LoadResourceString(kMessageGrey8)},
        {kControlPalette256, Vantor::kColourTypePalette256, Text(kTextPalette256)},
        {kControlPalette16, Vantor::kColourTypePalette16, Text(kTextPalette16)},
        {kControlBlackWhite, Vantor::kColourTypeBlackWhite, Text(kTextBlackWhite)},
    };
    for (const auto& radio : radios) {
        auto* button = Numbered(new QRadioButton(radio.text, colours), radio.id);
        // The colour type itself serves as the button's id. UpdatePass tests it as a bit against
        // the offered types and uses it to find the button again.
        m_colours->addButton(button, radio.type);
        colourLayout->addWidget(button);
    }
    // idClicked comes from the user's click and not from setChecked, so the buttons checked by
    // UpdatePass do not overwrite the wanted colour type.
    connect(m_colours, &QButtonGroup::idClicked, this, [this](int type) {
        m_wantedColourType = type;
        m_arguments.colourType = type;
        UpdateControls();
    });

    m_sixteenBits = Numbered(new QCheckBox(Text(kTextSixteenBits), panel), kControlSixteenBits);
    m_alpha = Numbered(new QCheckBox(Text(kTextAlpha), panel), kControlAlpha);
    m_comments = Numbered(new QCheckBox(Text(kTextComments), panel), kControlSaveComments);
    // clicked is not emitted by setChecked either, so a tick forced by UpdatePass changes the
    // argument but leaves the wish alone.
    connect(m_sixteenBits, &QCheckBox::clicked, this, [this](bool on) {
        m_wantedSixteenBits = m_arguments.sixteenBits = on;
        UpdateControls();
    });
    connect(m_alpha, &QCheckBox::clicked, this, [this](bool on) {
        m_wantedAlpha = m_arguments.alpha = on;
        UpdateControls();
    });
    connect(m_comments, &QCheckBox::clicked, this, [this](bool on) {
        // This is an integer rather than a flag: -1 stands for ticked, and the constructor takes
        // any value but 0 as ticked.
        m_arguments.allMetadata = on ? -1 : 0;
        UpdateControls();
    });
    auto* help = Numbered(new QPushButton(Text(kTextHelp), panel), kControlSaveHelp);
    // Push buttons in a dialog are auto-default in Qt; without this, Enter could open the help
    // while this button has the focus.
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { ShowDialogHelp(kSaveImageAsTemplate); });

    auto* options = new QGridLayout;
    options->addWidget(compressionLabel, 0, 0);
    options->addWidget(m_compression, 0, 1, 1, 2);
    options->addWidget(qualityLabel, 1, 0);
    options->addWidget(m_slider, 1, 1);
    options->addWidget(m_qualityEdit, 1, 2);
    options->addWidget(m_sixteenBits, 2, 0, 1, 3);
    options->addWidget(m_alpha, 3, 0, 1, 3);
    options->addWidget(m_comments, 4, 0, 1, 3);
    options->setRowStretch(5, 1);
    options->setColumnStretch(1, 1);
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addStretch(1);
    helpColumn->addWidget(help);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addLayout(options, 1);
    layout->addWidget(colours);
    layout->addLayout(helpColumn);
    return panel;
}

const CBitmapFileFormat* CSaveImageAsDialog::GetFormatOfType(const QString& typeText) const
{
    const auto entry = m_formatMap.find(typeText);
    return entry == m_formatMap.end() ? nullptr : Vantor::BitmapIO::FindFormat(entry->second);
}

// Rebuilds the list from the format's compressions, leaving out those not in allowed (null allows
// all) and those the dialog options exclude. Afterwards the list's selection and the name in the
// arguments agree, unless the list is empty.
void CSaveImageAsDialog::FillCompressionList(const CBitmapFileFormat* format, const std::vector<std::string>* allowed)
{
    // Without the block, clearing and filling would run the list's handler, which writes a
    // compression name into the arguments and calls UpdateControls in the middle of the rebuild.
    const QSignalBlocker block(m_compression);
    m_compression->clear();
    if (!format) return;
    const bool noPackBitsOrLzw = (m_arguments.dialogOptions & Vantor::kSaveDialogNoPackBitsOrLzw) != 0;
    int match = -1;
    for (const CBitmapFileCompression& compression : format->GetCompressions()) {
        const QString name = QString::fromLatin1(compression.name);
        if (allowed && std::find(allowed->begin(), allowed->end(), std::string(compression.name)) == allowed->end())
            continue;
        if (noPackBitsOrLzw && (EqualsNoCase(name, "packbits") || EqualsNoCase(name, "lzw"))) continue;
        std::string display;
        // The internal name is shown when there is no display number or its message cannot be
        // loaded.
        const bool named = compression.displayId != 0 && Vantor::LoadMessage(display, int32_t(compression.displayId));
        // The stored address is used long after this loop, so the format's compression records
        // must stay in place while the dialog is open.
        m_compression->addItem(named ? QString::fromStdString(display) : name, quintptr(&compression));
        // The entry was just appended, so its index is the count less one. The first match is
        // kept.
        if (match < 0 && EqualsNoCase(name, m_arguments.GetCompressionName())) match = m_compression->count() - 1;
    }
    if (m_compression->count() == 0) return; // nothing allowed: the arguments keep their compression
    if (match >= 0) {
        m_compression->setCurrentIndex(match);
    } else {
        // The arguments' compression is not in the list, so the first entry takes its place. With
        // signals blocked, the name has to be written here rather than by the list's handler.
        m_compression->setCurrentIndex(0);
        const auto* first = reinterpret_cast<const CBitmapFileCompression*>(m_compression->itemData(0).value<quintptr>());
        m_arguments.SetCompressionName(first->name);
    }
}

// Finds the record of the selected entry by address, not by name. A selection that belongs to
// another format gives null, and UpdatePass then stops.
const CBitmapFileCompression* CSaveImageAsDialog::SelectedCompression(const CBitmapFileFormat& format) const
{
    const auto compressions = format.GetCompressions();
    if (m_compression->currentIndex() >= 0) {
        const auto* selected = reinterpret_cast<const CBitmapFileCompression*>(m_compression->currentData().value<quintptr>());
        for (const CBitmapFileCompression& compression : compressions)
            if (&compression == selected) return selected;
        return nullptr;
    }
    // An empty list (no compression fits the chosen colours): the one the arguments name, so that
    // choosing other colours finds the way back.
    for (const CBitmapFileCompression& compression : compressions)
        if (EqualsNoCase(QString::fromLatin1(compression.name), m_arguments.GetCompressionName())) return &compression;
    return nullptr;
}

void CSaveImageAsDialog::UpdateControls()
{
    // One pass can undo what another relied on: if it clears alpha, the colour types were computed
    // with alpha still on and have to be found again. Three passes are the limit, so options that
    // keep changing each other cannot loop forever.
    for (int pass = 0; pass < 3; ++pass) {
        bool stopped = false;
        const bool changed = UpdatePass(stopped);
        // Without a format or compression nothing was settled, so the labels keep their texts too.
        if (stopped) return;
        if (!changed) break;
    }
    if (const CBitmapFileFormat* format = GetSelectedFormat()) UpdateLabels(*format);
}

// Settles the options in order: colour type, quality, check boxes, then compressions. Each step
// uses the arguments as the step before left them. Returns true when a check box value or the
// compression list changed, which means the earlier steps worked from outdated values.
bool CSaveImageAsDialog::UpdatePass(bool& stopped)
{
    const CBitmapFileFormat* format = GetSelectedFormat();
    const CBitmapFileCompression* compression = format ? SelectedCompression(*format) : nullptr;
    if (!compression) {
        stopped = true;
        return false;
    }
    CBitmapFileSaveArguments& arguments = m_arguments;
    const uint32_t offered = OfferedColourTypes(*format, *compression,
                                                SaveChannelLayout(arguments.alpha, arguments.sixteenBits), m_sourceType);
    // The user's wish goes in, not the type in force, so an earlier forced change does not become
    // the new preference.
    const int32_t chosen = ChooseColourType(offered, m_wantedColourType);
    for (QAbstractButton* button : m_colours->buttons())
        button->setEnabled((offered & uint32_t(m_colours->id(button))) != 0);
    // With 0 no colour type is chosen, and colours and quality stay as they are; the check boxes
    // and compressions are still worked out.
    if (chosen != 0) {
        arguments.colourType = chosen;
        m_colours->button(chosen)->setChecked(true);
        const int minimum = QualityMinimum(*compression, chosen);
        m_slider->setEnabled(minimum >= 0);
        m_qualityEdit->setEnabled(minimum >= 0);
        // A negative minimum means that the compression has no quality setting. The disabled
        // controls show 1 while the argument keeps its value for a later compression that uses it.
        if (minimum < 0) {
            ShowQuality(kQualityLowest);
        } else {
            m_qualityMinimum = minimum;
            // Only ever raised here: a quality of 10 with a minimum of 25 becomes 25, while 80
            // stays 80.
            arguments.quality = std::max(arguments.quality, minimum);
            ShowQuality(std::clamp(arguments.quality, kQualityLowest, kQualityHighest));
        }
    }

    bool changed = false;
    // Compares the old flag with the new tick before overwriting it, since that difference is what
    // asks for another pass.
    const auto apply = [&changed](QCheckBox* check, const SCheckState& state, bool& flag) {
        check->setEnabled(state.enabled);
        check->setChecked(state.ticked);
        changed = changed || flag != state.ticked;
        flag = state.ticked;
    };
    if (!(arguments.dialogOptions & Vantor::kSaveDialogNoSixteenBits))
        apply(m_sixteenBits,
              SixteenBitsCheck(*compression, arguments.alpha, arguments.colourType, m_sourceType, m_wantedSixteenBits),
              arguments.sixteenBits);
    // Uses the sixteen-bit flag the step above has just settled, so the two checks cannot be
    // swapped without changing the result.
    if (!(arguments.dialogOptions & Vantor::kSaveDialogNoAlpha))
        apply(m_alpha, AlphaCheck(*compression, arguments.sixteenBits, arguments.colourType, m_sourceType, m_wantedAlpha),
              arguments.alpha);

    const std::vector<std::string> allowed = AllowedCompressions(
        *format, SaveChannelLayout(arguments.alpha, arguments.sixteenBits), arguments.colourType, m_sourceType);
    // Refilled only when the set of allowed names differs from the last one, which saves
    // rebuilding the list at each click and lets the passes come to rest.
    if (allowed != m_allowedCompressions) {
        m_allowedCompressions = allowed;
        FillCompressionList(format, &allowed);
        changed = true;
    } else if (std::find(allowed.begin(), allowed.end(), std::string(compression->name)) == allowed.end() &&
               m_compression->count() > 0 && m_compression->currentIndex() != 0) {
        // The list is unchanged but its selection is no longer allowed, so the first entry is
        // taken. The signal is blocked because its handler would call UpdateControls from within a
        // pass.
        const QSignalBlocker block(m_compression);
        m_compression->setCurrentIndex(0);
        m_arguments.SetCompressionName(
            reinterpret_cast<const CBitmapFileCompression*>(m_compression->itemData(0).value<quintptr>())->name);
        changed = true;
    }
    // A single compression leaves nothing to choose.
    m_compression->setEnabled(allowed.size() > 1);
    arguments.SetFormatName(format->name);
    return changed;
}

void CSaveImageAsDialog::UpdateLabels(const CBitmapFileFormat& format)
{
    const bool sixteen = m_arguments.sixteenBits;
    const bool alpha = m_arguments.alpha;
    const int32_t colour = sixteen ? (alpha ? kMessageTrueColour16Alpha : kMessageTrueColour16)
                                   : (alpha ? kMessageTrueColour8Alpha : kMessageTrueColour8);
    // The grey labels count bits per pixel: 8 alone, 16 for either sixteen bits or 8 plus 8 of
    // alpha, and 32 for both together.
    const int32_t grey = sixteen && alpha ? kMessageGrey32Bits : sixteen || alpha ? kMessageGrey16Bits : kMessageGrey8;
    m_colours->button(Vantor::kColourTypeTrueColour)->setText(LoadResourceString(colour));
    m_colours->button(Vantor::kColourTypeGrey)->setText(LoadResourceString(grey));
    const QString compression = QString::fromLatin1(m_arguments.GetCompressionName());
    const bool noComments = EqualsNoCase(QString::fromLatin1(format.name), "tif") &&
                            (EqualsNoCase(compression, "jpeg") || EqualsNoCase(compression, "ccitt4"));
    // Only the enabled state changes. The tick and allMetadata stay, so the setting is back when
    // another type or compression is chosen.
    m_comments->setEnabled(format.optionFlag != 0 && !noComments);
}

// Shows a value in both controls without storing it. The flag makes OnSliderMoved ignore the
// valueChanged signal that setValue emits at once.
void CSaveImageAsDialog::ShowQuality(int quality)
{
    m_showingQuality = true;
    m_slider->setValue(quality);
    m_qualityEdit->setText(QString::number(quality));
    m_showingQuality = false;
}

void CSaveImageAsDialog::OnSliderMoved(int value)
{
    if (m_showingQuality) return;
    // A position below the minimum springs back: with a minimum of 25, dragging to 10 stores 25
    // and ShowQuality moves the slider there.
    m_arguments.quality = std::max(value, m_qualityMinimum);
    ShowQuality(m_arguments.quality);
}

// Follows the typing with the slider but never rewrites the text, which would disturb the user in
// the middle of a number. With a minimum of 25, typing "3" stores 25 and leaves "3" in the field;
// ValidateControl judges the text itself on OK. Text that is no number moves the slider to the
// minimum and keeps the stored quality.
void CSaveImageAsDialog::OnQualityEdited(const QString& text)
{
    bool number = false;
    const int value = text.toInt(&number, 10);
    const int position = std::clamp(number ? value : kQualityLowest, m_qualityMinimum, kQualityHighest);
    m_showingQuality = true;
    m_slider->setValue(position);
    m_showingQuality = false;
    if (number) m_arguments.quality = position;
}

bool CSaveImageAsDialog::ValidateControl(int id, QWidget* control, QString* message)
{
    // The lower limit is the minimum last set by UpdatePass, so it depends on the compression and
    // colours chosen.
    if (id == kControlQualityEdit) return CheckIntRange(control, nullptr, m_qualityMinimum, kQualityHighest, message);
    return true;
}

void CSaveImageAsDialog::OnTypeChange()
{
    const CBitmapFileFormat* format = GetSelectedFormat();
    // The list must hold the new format's compressions before UpdateControls runs. With the old
    // entries SelectedCompression would find no record of this format, and the update would stop.
    FillCompressionList(format, nullptr);
    UpdateControls();
    if (!format || !format->defaultExtension) return;
    const QString name = GetFileNameText();
    // The name field follows the type, but an empty field stays empty.
    if (!name.isEmpty()) SetFileNameText(ReplaceExtension(name, QString::fromLatin1(format->defaultExtension)));
}

void CSaveImageAsDialog::ClickOk()
{
    // One name typed with the extension of another type chooses that type and keeps the name.
    const QString name = GetFileNameText().trimmed();
    // A quotation mark is taken as a sign of several names, and an existing folder is left to the
    // base class to handle.
    const bool oneName = !name.isEmpty() && !name.contains(QLatin1Char('"')) &&
                         !IsFolder(QDir(GetFolderPath()).absoluteFilePath(name));
    const QString typed = oneName ? FileExtension(name) : QString();
    const CBitmapFileFormat* chosen = GetSelectedFormat();
    if (!typed.isEmpty() && !(chosen && TakesExtension(*chosen, typed))) {
        // Two rounds, so that a type which saves with the typed extension wins over an earlier
        // entry that merely lists it.
        const bool found = ChooseType([&typed](const CBitmapFileFormat& format) {
                               return format.defaultExtension &&
                                      typed.compare(QLatin1String(format.defaultExtension), Qt::CaseInsensitive) == 0;
                           }) ||
                           ChooseType([&typed](const CBitmapFileFormat& format) { return TakesExtension(format, typed); });
        // OnTypeChange replaces the extension in the name field, so the text as typed is put back.
        if (found) SetFileNameText(name);
    }

    if (!ValidateAll()) return;
    const CBitmapFileFormat* format = GetSelectedFormat();
    // A negative maximum means no limit. The limit itself is allowed: with a maximum width of
    // 1000, 1000 passes and 1001 is refused. The return below keeps the dialog open for another
    // type.
    if (format && ((format->maximumWidth >= 0 && m_arguments.width > format->maximumWidth) ||
                   (format->maximumHeight >= 0 && m_arguments.height > format->maximumHeight))) {
        SMessageBox box;
        box.text = LoadResourceString(kMessageImageTooLargeForFormat);
        box.caption = windowTitle();
        box.icon = EBoxIcon::Warning;
        GetUserInterface().MessageBox(box);
        return;
    }
    // An extension the type does not list becomes the format's before the name is checked, so that
    // a replaced file is asked about.
    if (oneName && format && format->defaultExtension && !TakesExtension(*format, typed))
        SetFileNameText(ReplaceExtension(name, QString::fromLatin1(format->defaultExtension)));
    CZebFileDialog::ClickOk();
}

bool CSaveImageAsDialog::OnFileNameOK()
{
    // The name is stored rather than the pointer, and it is looked up afresh when the next dialog
    // opens.
    if (const CBitmapFileFormat* format = GetSelectedFormat()) g_rememberedFormat = format->name;
    return true;
}

// Completes the arguments on acceptance before the base class closes the dialog. If the parameters
// cannot be prepared, the result turns into Rejected, although the new file name is already in the
// arguments.
void CSaveImageAsDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        const QString path = GetPathName();
        m_arguments.fileName = path.toStdString();
        // Four characters include the dot, so ".tiff" is remembered as ".tif".
        if (m_arguments.rememberExtension) g_rememberedExtension = FileExtension(QFileInfo(path).fileName()).left(4);
        if (!Vantor::BitmapIO::PrepareSaveParameters(m_arguments)) result = QDialog::Rejected;
    }
    // Runs after a cancel as well, so a changed comments setting is kept either way.
    Configuration().SetSaveComments(m_arguments.allMetadata);
    CZebFileDialog::done(result);
}

bool RunSaveImageAsDialog(CBitmapFileSaveArguments& arguments, const std::string& folder)
{
    CSaveImageAsDialog dialog(arguments, CZebFileDialog::kOverwritePrompt, GetUserInterface().GetMainWindow());
    // The folder counts only when the proposed name has no directory of its own. The constructor
    // may already have changed the name's extension, which does not affect this test.
    if (!std::filesystem::path(arguments.fileName).has_parent_path()) dialog.SetInitialFolder(QString::fromStdString(folder));
    return GetUserInterface().ExecDialog(dialog) == QDialog::Accepted;
}
