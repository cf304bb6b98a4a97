// CStandardBitmapFileSaveArguments: the save options of the command line and of the automation
// server's save method, parsed from option texts and then copied into the engine's save arguments.
//
// Options (any case, given without their leading "-" or "/"): "f:" format, "b:" depth, "c:"
// quality, "cm" compression, "d:" dithering, "t" all metadata, and the movie options "qtc:",
// "qtq:", "qtp:", "qts:", "qtw:", "qth:", "qtiw:", "qta:". Formats are looked up in a registry of
// image file libraries: the program's unless another is given.
//
// Ending, the object hands its movie options on as the process-wide movie defaults.
#pragma once

#include "engine/bitmapio/QuickTimeVROptions.h"
#include "engine/foundation/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor {

class CBitmapFileSaveArguments;

namespace BitmapIOInternal {
class CBitmapIOLibraryRegistry;
}

class CStandardBitmapFileSaveArguments {
public:
    explicit CStandardBitmapFileSaveArguments(const BitmapIOInternal::CBitmapIOLibraryRegistry* registry = nullptr);
    virtual ~CStandardBitmapFileSaveArguments() = default;

    // Keeps the whole name; an extension of its last component chooses the format (SetFormat).
    void SetOutputFileName(std::string fileName);
    const std::string& GetOutputFileName() const { return m_outputFileName; }

    // The known format's own name, else the text as given (which NormalizeCompression then
    // refuses); true when the text named a known format. The format is "bmp" until one is set.
    bool SetFormat(std::string_view name);
    const char* GetFormatName() const { return m_formatName; }
    const char* GetCompressionName() const { return m_compressionName; }

    // The longest compression name an option can give.
    static constexpr size_t kMaxCompressionNameLength = 15;
    static constexpr int32_t kMaxQuality = 255;
    static constexpr int32_t kMessageCompressionNameTooLong = 10787;
    static constexpr int32_t kMessageQualityOutOfRange = 10920;  // "%1" the option, "%2" the largest
    static constexpr int32_t kMessageUnknownSaveOption = 10921;  // "%1" the word
    static constexpr int32_t kMessageUnclosedQuote = 10922;      // "%1" the options text

    // False, with a message in the report, when a value of the option does not fit its field (a
    // compression name longer than kMaxCompressionNameLength; a "c:" value that is not a whole
    // number from 1 to kMaxQuality); such a value is never cut or clamped.
    static bool CheckOption(std::string_view option, CError& report);
    // Before a run: false, with a message naming the option, when a movie option lies outside its
    // limits (quality 1 to 6, view width and height 1 to 2048, pan angle 0 for the picture's or 10
    // to 360, start angle 0 to the pan angle), which the movie would otherwise move without a word;
    // and, for a movie output, when the movie writer cannot be loaded.
    bool CheckMovieOptions(CError& report) const;
    static constexpr int32_t kMessageMovieOptionOutOfRange = 10789;

    // Applies one option; true when it is not a save option (and nothing changed). An option whose
    // value does not fit (CheckOption) changes nothing.
    bool ParseOption(std::string_view option);
    // Applies every word of an options text, split as a shell splits a command line (without its
    // expansions): blanks separate words, quotes group ("-f:HTML PTViewer:jpg" in double quotes is
    // one word), a backslash keeps the next character (inside double quotes only '"' and '\\').
    // Every word must be a save option with its leading "-" or "/". False, with a message in the
    // report and nothing changed, for a quote left open, a word that is no save option, or a value
    // that does not fit (CheckOption).
    bool ParseOptions(std::string_view text, CError& report);

    // Completes the compression for the format: "jpeg" for "tif" with a quality and no compression
    // and for "fpx" with a quality; movies take true colour and valid options; a compression the
    // format knows takes the format's spelling, any other the format's first compression. False
    // for a format that no library knows or that has no default extension.
    bool NormalizeCompression();

    // Copies the options into save arguments already filled from the image: the output name (with
    // the format's default extension when it has none), format, compression, quality, dithering,
    // the depth when one was given, and the all-metadata value. A movie ("mov") gets new movie
    // parameters made from the arguments, their options replaced by these but for what they took
    // from the picture (extent, picture tilt and, unless "qtiw:" was given, the source width).
    void ApplyTo(CBitmapFileSaveArguments& arguments) const;

    bool depthGiven = false;
    int32_t colourType = 16;
    bool sixteenBits = false;
    bool alpha = false;
    int32_t allMetadata = 0;
    bool qualityGiven = false;
    int32_t quality = 1;
    int32_t dithering = 0;
    CQuickTimeVROptions movieOptions;
    bool movieSourceWidthGiven = false;

private:
    const BitmapIOInternal::CBitmapIOLibraryRegistry& Registry() const;
    void ParseDepth(std::string_view value);
    void ApplyMovieOptions(CBitmapFileSaveArguments& arguments) const;

    const BitmapIOInternal::CBitmapIOLibraryRegistry* m_registry;
    std::string m_outputFileName;
    char m_formatName[32] = "bmp";
    char m_compressionName[16] = "";
};

} // namespace Vantor
