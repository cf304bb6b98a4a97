/*
 * Turns an output name and command-line style options into the arguments of one save. ParseOptions
 * splits a text into words, checks them all and passes each to ParseOption, which stores the
 * values in the members; SetOutputFileName and the format option both set the format, so the later
 * call wins. CheckMovieOptions belongs before NormalizeCompression, which brings the movie values
 * within their limits and would leave nothing to report. ApplyTo comes last, as it copies the
 * members as they stand and builds the movie parameters from them.
 */
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOText.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/quicktime/QuickTimeExport.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/foundation/ClassicLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Vantor {

using BitmapIOInternal::CopyCut;
using BitmapIOInternal::EqualsNoCase;
using BitmapIOInternal::StartsWithNoCase;

namespace {

// The leading decimal number of the text (after blanks, with a sign), as the C library reads it,
// limited to the 32-bit range; 0 without digits. end receives the position after the number.
int32_t ReadInteger(std::string_view text, size_t& end)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Held at one past the largest int32_t, so that a long row of digits cannot overflow and
        // -2147483648 can still be reached.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(std::numeric_limits<int32_t>::max()) + 1);
        ++i;
    }
    end = i == digits ? 0 : i;
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t ReadInteger(std::string_view text)
{
    size_t end = 0;
    return ReadInteger(text, end);
}

// A real in the C locale; 0 for a text that is no finite number.
double ReadReal(std::string_view text)
{
    // strtod_l needs a terminated text, which a view does not promise. It stops at the first
    // character that does not fit, so "90deg" reads as 90.
    const std::string copy(text);
    const double value = strtod_l(copy.c_str(), nullptr, ClassicLocale());
    return std::isfinite(value) ? value : 0.0;
}

// The extension of the name's last path component, or none.
bool FindExtension(std::string_view name, std::string_view& extension)
{
    const size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) return false;
    // A view into name, so it is valid only as long as that text. A trailing dot gives an empty
    // extension and still returns true.
    extension = last.substr(dot + 1);
    return true;
}

// The value of a "c:" option: a whole number from 1 to the largest factor, nothing else.
bool ReadCompressionFactor(std::string_view value, int32_t& factor)
{
    // At most three characters, so the number stays below 1000; "007" reads as 7. The factor is
    // written only on success.
    if (value.empty() || value.size() > 3) return false;
    int32_t read = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return false;
        read = read * 10 + (c - '0');
    }
    if (read < 1 || read > CStandardBitmapFileSaveArguments::kMaxQuality) return false;
    factor = read;
    return true;
}

enum class ESaveOption {
    None, Format, Depth, Compression, Quality, Dithering, AllMetadata, MovieCodec, MovieQuality, MoviePan,
    MovieStart, MovieViewWidth, MovieViewHeight, MovieSourceWidth, MovieVerticalMode,
};

// The save option that a text (without its leading "-" or "/") names, by its name: "t" alone, or
// one of the prefixes, tried in this order ("cm" before "c:").
ESaveOption FindSaveOption(std::string_view option)
{
    static constexpr struct {
        std::string_view prefix;
        ESaveOption kind;
    } kPrefixes[] = {
        {"f:", ESaveOption::Format},         {"b:", ESaveOption::Depth},
        {"cm", ESaveOption::Compression},    {"c:", ESaveOption::Quality},
        {"d:", ESaveOption::Dithering},      {"qtc:", ESaveOption::MovieCodec},
        {"qtq:", ESaveOption::MovieQuality}, {"qtp:", ESaveOption::MoviePan},
        {"qts:", ESaveOption::MovieStart},   {"qtw:", ESaveOption::MovieViewWidth},
        {"qth:", ESaveOption::MovieViewHeight}, {"qtiw:", ESaveOption::MovieSourceWidth},
        {"qta:", ESaveOption::MovieVerticalMode},
    };
    // Compared whole, not as a prefix, so that "tif" is not taken for it.
    if (EqualsNoCase(option, "t")) return ESaveOption::AllMetadata;
    for (const auto& p : kPrefixes)
        if (StartsWithNoCase(option, p.prefix)) return p.kind;
    return ESaveOption::None;
}

// The next word of an options text from position i, split as a shell splits a command line;
// false at the end of the text. open receives whether a quote was left open.
bool NextOptionWord(std::string_view text, size_t& i, std::string& word, bool& open)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size() && blank(text[i])) ++i;
    if (i == text.size()) return false;
    word.clear();
    open = false;
    while (i < text.size() && !blank(text[i])) {
        const char c = text[i++];
        if (c == '\'') {
            const size_t close = text.find('\'', i);
            // The assignment also returns true, so the caller gets a word and sees that open is
            // set.
            if (close == std::string_view::npos) return open = true;
            word.append(text.substr(i, close - i));
            i = close + 1;
        } else if (c == '"') {
            for (;;) {
                if (i == text.size()) return open = true;
                const char d = text[i++];
                if (d == '"') break;
                // Within double quotes a backslash escapes only a quote or another backslash;
                // before other characters it stays in the word.
                if (d == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) word += text[i++];
                else word += d;
            }
        } else if (c == '\\' && i < text.size()) {
            word += text[i++];
        } else {
            word += c;
        }
    }
    return true;
}

} // namespace

// The registry is borrowed, not owned, and must outlive this object; null means the program's own.
CStandardBitmapFileSaveArguments::CStandardBitmapFileSaveArguments(
    const BitmapIOInternal::CBitmapIOLibraryRegistry* registry)
    : m_registry(registry)
{
}

const BitmapIOInternal::CBitmapIOLibraryRegistry& CStandardBitmapFileSaveArguments::Registry() const
{
    return m_registry ? *m_registry : BitmapIOInternal::GetRegistry();
}

void CStandardBitmapFileSaveArguments::SetOutputFileName(std::string fileName)
{
    // The name moves into the member first, because the extension found below is a view into it.
    m_outputFileName = std::move(fileName);
    // A dot in a folder name ("/photos.2024/pano") names no format.
    if (std::string_view extension; FindExtension(m_outputFileName, extension)) SetFormat(extension);
}

bool CStandardBitmapFileSaveArguments::SetFormat(std::string_view name)
{
    // An unknown name is kept as given, so that the save is refused under that name rather than
    // written in another format.
    const CBitmapFileFormat* format = Registry().FindFormat(name);
    // A known format is stored under the registry's own name for it, and NormalizeCompression
    // compares that name with "tif", "fpx" and "mov".
    CopyCut(m_formatName, format ? format->name : std::string(name).c_str());
    return format != nullptr;
}

void CStandardBitmapFileSaveArguments::ParseDepth(std::string_view value)
{
    // The letters behind the number refine it: "8g" is grey where "8" is a palette of 256, and
    // "16a" is grey with alpha but without sixteenBits, where "16" is 16-bit grey.
    size_t end = 0;
    const int32_t depth = ReadInteger(value, end);
    bool withAlpha = false;
    bool grey = false;
    for (const char c : value.substr(end)) {
        withAlpha = withAlpha || c == 'a' || c == 'A';
        grey = grey || c == 'g' || c == 'G';
    }
    depthGiven = true;
    switch (depth) {
    case 0: colourType = kColourTypeGrey; break;
    case 1: colourType = kColourTypeBlackWhite; break;
    case 4: colourType = kColourTypePalette16; break;
    case 8: colourType = grey ? kColourTypeGrey : kColourTypePalette256; break;
    case 16:
        colourType = kColourTypeGrey;
        sixteenBits = !withAlpha;
        alpha = withAlpha;
        break;
    case 24: colourType = kColourTypeTrueColour; break;
    case 32:
        colourType = grey ? kColourTypeGrey : kColourTypeTrueColour;
        sixteenBits = grey;
        alpha = true;
        break;
    case 48:
        colourType = kColourTypeTrueColour;
        sixteenBits = true;
        break;
    case 64:
        colourType = kColourTypeTrueColour;
        sixteenBits = true;
        alpha = true;
        break;
    // An unlisted depth also takes back an earlier one, so ApplyTo leaves the colour type of the
    // arguments alone.
    default: depthGiven = false; break;
    }
}

// Refuses a bad factor or an over-long compression name, which ParseOption would skip without a
// word; the ranges of movie values are left to CheckMovieOptions.
bool CStandardBitmapFileSaveArguments::CheckOption(std::string_view option, CError& report)
{
    if (StartsWithNoCase(option, "c:")) {
        int32_t factor = 0;
        if (ReadCompressionFactor(option.substr(2), factor)) return true;
        report.AddErrorFormatted(kMessageQualityOutOfRange, option, static_cast<uint32_t>(kMaxQuality));
        return false;
    }
    if (!StartsWithNoCase(option, "cm")) return true;
    // substr throws when it starts past the end, so the start is held at the length and a bare
    // "cm" gives an empty name. The third character is skipped, whatever it is.
    const std::string_view name = option.substr(std::min<size_t>(3, option.size()));
    if (name.size() <= kMaxCompressionNameLength) return true;
    report.AddErrorFormatted(kMessageCompressionNameTooLong, name, static_cast<uint32_t>(kMaxCompressionNameLength));
    return false;
}

bool CStandardBitmapFileSaveArguments::CheckMovieOptions(CError& report) const
{
    const CQuickTimeVROptions& o = movieOptions;
    // A pan angle of 0 means not given, so a start of 100 fits then, but not with a pan angle of
    // 90.
    const double panLimit = o.panAngle == 0 ? CQuickTimeVROptions::GetMaxPanAngle() : o.panAngle;
    const struct {
        const char* option;
        bool fits;
        const char* limits;
    } kChecks[] = {
        {"qtq:", o.quality >= CQuickTimeVROptions::GetMinQuality() && o.quality <= CQuickTimeVROptions::GetMaxQuality(),
         "1 to 6"},
        {"qtw:", o.viewWidth >= 1 && o.viewWidth <= CQuickTimeVROptions::GetMaxViewWidth(), "1 to 2048"},
        {"qth:", o.viewHeight >= 1 && o.viewHeight <= CQuickTimeVROptions::GetMaxViewHeight(), "1 to 2048"},
        {"qtp:", o.panAngle == 0 || (o.panAngle >= CQuickTimeVROptions::GetMinPanAngle() && o.panAngle <= 360),
         "10 to 360 (0: the picture's)"},
        {"qts:", o.startAngle >= 0 && o.startAngle <= panLimit, "0 to the pan angle"},
    };
    bool fits = true;
    for (const auto& check : kChecks) {
        if (check.fits) continue;
        report.AddErrorFormatted(kMessageMovieOptionOutOfRange, check.option, check.limits);
        fits = false;
    }
    // The movie writer is asked only when the values fit and the format makes a movie.
    if (fits && EqualsNoCase(GetImageFormatName(m_formatName), "mov")) fits = CheckQuickTimeVRWriter(report);
    return fits;
}

// Returns true when the text is no save option, and false when it was one, even if its value was
// unusable and nothing changed.
bool CStandardBitmapFileSaveArguments::ParseOption(std::string_view option)
{
    const ESaveOption kind = FindSaveOption(option);
    const auto after = [&](size_t prefix) { return option.substr(std::min(prefix, option.size())); };
    switch (kind) {
    case ESaveOption::None: return true;
    case ESaveOption::Format: SetFormat(after(2)); break;
    case ESaveOption::Depth: ParseDepth(after(2)); break;
    case ESaveOption::Compression:
        if (after(3).size() <= kMaxCompressionNameLength) CopyCut(m_compressionName, std::string(after(3)).c_str());
        break;
    case ESaveOption::Quality:
        // A bad factor changes neither quality nor qualityGiven, on which the choice of jpeg in
        // NormalizeCompression rests.
        if (ReadCompressionFactor(after(2), quality)) qualityGiven = true;
        break;
    case ESaveOption::Dithering:
        if (StartsWithNoCase(after(2), "sa")) dithering = kDitheringSecond;
        else if (StartsWithNoCase(after(2), "fs")) dithering = kDitheringFloydSteinberg;
        break;
    case ESaveOption::AllMetadata: allMetadata = -1; break;
    case ESaveOption::MovieCodec:
        movieOptions.codec = StartsWithNoCase(after(4), "cin") ? 1 : StartsWithNoCase(after(4), "jpg") ? 2 : 0;
        break;
    // Movie numbers are stored as read, even out of range, for CheckMovieOptions to report.
    case ESaveOption::MovieQuality: movieOptions.quality = ReadInteger(after(4)); break;
    case ESaveOption::MoviePan: movieOptions.panAngle = ReadReal(after(4)); break;
    case ESaveOption::MovieStart: movieOptions.startAngle = ReadReal(after(4)); break;
    case ESaveOption::MovieViewWidth: movieOptions.viewWidth = ReadInteger(after(4)); break;
    case ESaveOption::MovieViewHeight: movieOptions.viewHeight = ReadInteger(after(4)); break;
    case ESaveOption::MovieSourceWidth:
        // The height is not recomputed here, because the pan angle it depends on may come in a
        // later option. A width of 1000 is stored as 1008.
        movieOptions.SetSourceWidth(ReadInteger(after(5)), false);
        movieSourceWidthGiven = true;
        break;
    case ESaveOption::MovieVerticalMode:
        movieOptions.verticalViewMode = StartsWithNoCase(after(4), "c") ? 1 : StartsWithNoCase(after(4), "p") ? 2 : 0;
        break;
    }
    return false;
}

bool CStandardBitmapFileSaveArguments::ParseOptions(std::string_view text, CError& report)
{
    // Every word is checked before the first is applied, so that a refused text changes nothing.
    std::vector<std::string> words;
    std::string word;
    bool open = false;
    for (size_t i = 0; NextOptionWord(text, i, word, open);) {
        if (open) {
            report.AddErrorFormatted(kMessageUnclosedQuote, text);
            return false;
        }
        // A word without a mark gives an empty option, which names nothing and is refused below as
        // unknown.
        const bool marked = !word.empty() && (word[0] == '-' || word[0] == '/');
        const std::string_view option = marked ? std::string_view(word).substr(1) : std::string_view();
        if (marked && !CheckOption(option, report)) return false;
        if (FindSaveOption(option) == ESaveOption::None) {
            report.AddErrorFormatted(kMessageUnknownSaveOption, word);
            return false;
        }
        words.push_back(word.substr(1));
    }
    // Applied in the order of the text, so a later format replaces an earlier one. The result is
    // not needed, as each word is known to be a save option.
    for (const std::string& option : words) ParseOption(option);
    return true;
}

bool CStandardBitmapFileSaveArguments::NormalizeCompression()
{
    const CBitmapFileFormat* format = Registry().FindFormat(m_formatName);
    // False means that the format is unknown or has no default extension; nothing has been changed
    // then.
    if (!format || !format->defaultExtension) return false;
    if (EqualsNoCase(m_formatName, "tif")) {
        // A factor without a compression name means jpeg; a name that was given stays.
        if (qualityGiven && m_compressionName[0] == '\0') CopyCut(m_compressionName, "jpeg");
    } else if (EqualsNoCase(m_formatName, "fpx")) {
        // Here a factor overrides even a given name.
        if (qualityGiven) CopyCut(m_compressionName, "jpeg");
    } else if (EqualsNoCase(m_formatName, "mov")) {
        colourType = kColourTypeTrueColour;
        movieOptions.Validate();
    }
    const auto compressions = format->GetCompressions();
    if (!compressions.empty()) {
        // A name that is not in the format's list falls back to its first entry.
        const CBitmapFileCompression* chosen = &compressions.front();
        for (const CBitmapFileCompression& c : compressions)
            if (EqualsNoCase(c.name, m_compressionName)) {
                chosen = &c;
                break;
            }
        CopyCut(m_compressionName, chosen->name);
    }
    return true;
}

void CStandardBitmapFileSaveArguments::ApplyTo(CBitmapFileSaveArguments& arguments) const
{
    arguments.fileName = m_outputFileName;
    std::string_view extension;
    // Only a name without a dot in its last path component gets the default extension, appended as
    // it stands.
    if (!FindExtension(m_outputFileName, extension))
        if (const CBitmapFileFormat* format = Registry().FindFormat(m_formatName); format && format->defaultExtension)
            arguments.fileName += format->defaultExtension;
    arguments.SetFormatName(m_formatName);
    arguments.SetCompressionName(m_compressionName);
    arguments.quality = quality;
    arguments.dithering = dithering;
    // Without a depth option the arguments keep their own colour type, bits and alpha.
    if (depthGiven) {
        arguments.colourType = colourType;
        arguments.sixteenBits = sixteenBits;
        arguments.alpha = alpha;
    }
    arguments.allMetadata = allMetadata;
    // A movie page template's format gets the movie parameters too: its save of the movie shares them.
    if (EqualsNoCase(GetImageFormatName(m_formatName), "mov")) ApplyMovieOptions(arguments);
}

void CStandardBitmapFileSaveArguments::ApplyMovieOptions(CBitmapFileSaveArguments& arguments) const
{
    const CSmartPtr<CQuickTimeFileSaveParameters> parameters = MakeCounted<CQuickTimeFileSaveParameters>(arguments);
    CQuickTimeVROptions& o = parameters->GetOptions();
    // What the parameters took from the picture stays: its extent and tilt, and its width unless
    // one was given here.
    const double extent = o.imageExtent;
    const CTiltLimits picture = o.pictureTilt;
    const int32_t width = o.sourceWidth;
    // Overwrites the whole block, which is why the three values were put aside before.
    o = movieOptions;
    o.imageExtent = extent;
    o.pictureTilt = picture;
    if (!movieSourceWidthGiven) o.sourceWidth = width;
    // Needs the extent put back above: no pan angle means the whole picture, or 360 when no extent
    // is given.
    if (o.panAngle == 0) o.panAngle = o.imageExtent != 0 ? o.imageExtent : 360;
    // The height is recomputed only when the arguments have a width. The source width is a
    // multiple of 24 from here on, so Validate does not recompute the height again.
    o.SetSourceWidth(o.sourceWidth, arguments.width != 0);
    o.Validate();
    // The arguments hold the parameters by reference count, so they outlast this smart pointer.
    arguments.SetFormatParameters(parameters.Get());
}

} // namespace Vantor
