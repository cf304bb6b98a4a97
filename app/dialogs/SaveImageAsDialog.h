// CSaveImageAsDialog: where and how an image is saved. A save dialog whose types are the save
// formats of the image file libraries that accept the image, with a panel of options: the
// compression 1364, the quality slider 1013 with its edit 1020, the colour radios 1237 (true
// colour), 1238 (grey), 1239 (256 colours), 1241 (16 colours), 1243 (black and white), the checks
// 1421 (16 bits a channel), 1227 (alpha), 1228 (save comments) and Help 32786. Texts: 100000 +
// 191 x 100 + item.
//
// Every choice is written at once into the caller's save arguments; what the chosen format and
// compression allow wins over what the user last asked for, which comes back when allowed again.
// The colour type stays the source's own (grey or colour) unless the user picks another one. The
// quality follows the slider and every valid number typed. On OK a name typed with the extension
// of another type chooses that type (the name stays); OK then checks the quality and the image
// size (10059), gives a name whose extension the type does not list the format's own and prepares
// the format's parameters (a refusal there ends the dialog cancelled); the comments choice is
// stored on OK and Cancel.
//
// Within one run of the program the dialog remembers the extension of the last saved name (at
// most four characters, for arguments that allow it) and its format, and proposes them next time.
#pragma once

#include "app/dialogs/ZebFileDialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace Vantor {
class CBitmapFileCompression;
class CBitmapFileFormat;
class CBitmapFileSaveArguments;
} // namespace Vantor

inline constexpr int kSaveImageAsTemplate = 191;
inline constexpr int kControlQualitySlider = 1013;
inline constexpr int kControlQualityEdit = 1020;
inline constexpr int kControlAlpha = 1227;
inline constexpr int kControlSaveComments = 1228;
inline constexpr int kControlColourGroup = 1235;
inline constexpr int kControlTrueColour = 1237;
inline constexpr int kControlGrey = 1238;
inline constexpr int kControlPalette256 = 1239;
inline constexpr int kControlPalette16 = 1241;
inline constexpr int kControlBlackWhite = 1243;
inline constexpr int kControlCompression = 1364;
inline constexpr int kControlSixteenBits = 1421;
inline constexpr int kControlSaveHelp = 32786;
inline constexpr int32_t kMessageImageTooLargeForFormat = 10059;
// Labels of the true colour and grey radios by channel layout.
inline constexpr int32_t kMessageTrueColour8 = 10403;
inline constexpr int32_t kMessageTrueColour8Alpha = 10404;
inline constexpr int32_t kMessageTrueColour16 = 10405;
inline constexpr int32_t kMessageTrueColour16Alpha = 10406;
inline constexpr int32_t kMessageGrey8 = 10407;
inline constexpr int32_t kMessageGrey16Bits = 10408; // 8 bits with alpha, 16 bits without
inline constexpr int32_t kMessageGrey32Bits = 10409;

class CSaveImageAsDialog : public CZebFileDialog {
    Q_OBJECT

public:
    // The arguments are the caller's and must outlive the dialog; flags are CZebFileDialog's.
    CSaveImageAsDialog(Vantor::CBitmapFileSaveArguments& arguments, unsigned flags, QWidget* parent = nullptr);
    ~CSaveImageAsDialog() override;

    // The format of the chosen type, or null; the format of a type's text, or null.
    const Vantor::CBitmapFileFormat* GetSelectedFormat() const { return GetFormatOfType(GetFilterName()); }
    const Vantor::CBitmapFileFormat* GetFormatOfType(const QString& typeText) const;
    Vantor::CBitmapFileSaveArguments& GetArguments() const { return m_arguments; }
    // Chooses the first type whose format fits, as the user does; false (the choice kept) when none
    // does.
    bool ChooseType(const std::function<bool(const Vantor::CBitmapFileFormat&)>& fits);

    // Forgets the remembered extension and format (tests).
    static void ForgetRememberedChoices();

    bool ValidateControl(int id, QWidget* control, QString* message) override;
    void ClickOk() override;
    void done(int result) override;

protected:
    void OnTypeChange() override;
    bool OnFileNameOK() override;

private:
    QWidget* BuildPanel();
    void FillCompressionList(const Vantor::CBitmapFileFormat* format, const std::vector<std::string>* allowed);
    const Vantor::CBitmapFileCompression* SelectedCompression(const Vantor::CBitmapFileFormat& format) const;
    void UpdateControls();
    // One pass; true when it changed something that asks for another.
    bool UpdatePass(bool& stopped);
    void UpdateLabels(const Vantor::CBitmapFileFormat& format);
    void ShowQuality(int quality);
    void OnSliderMoved(int value);
    void OnQualityEdited(const QString& text);

    Vantor::CBitmapFileSaveArguments& m_arguments;
    std::map<QString, std::string> m_formatMap; // type entry text -> format name
    std::vector<std::string> m_allowedCompressions;
    int32_t m_sourceType;
    int32_t m_wantedColourType;
    bool m_wantedSixteenBits;
    bool m_wantedAlpha;
    int m_qualityMinimum = 1;
    bool m_showingQuality = false;

    QComboBox* m_compression = nullptr;
    QSlider* m_slider = nullptr;
    QLineEdit* m_qualityEdit = nullptr;
    QButtonGroup* m_colours = nullptr;
    QCheckBox* m_sixteenBits = nullptr;
    QCheckBox* m_alpha = nullptr;
    QCheckBox* m_comments = nullptr;
};

// The question where and how to save an image, asked through the user-interface service with the
// overwrite prompt: the image document's save and the scanner's pages use it. The dialog opens in
// the folder when the arguments' name has no folder of its own. True when the user confirmed;
// the arguments then hold the name and the options. A movie ("mov") asks for its own settings
// through the movie library's parameter editor (Vantor::SetQuickTimeSaveParametersEditor) while
// its parameters are prepared; without an editor installed the movie keeps its defaults.
bool RunSaveImageAsDialog(Vantor::CBitmapFileSaveArguments& arguments, const std::string& folder);
