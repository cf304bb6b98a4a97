#include "engine/bitmapio/quicktime/MovieChildCommand.h"

#include "engine/foundation/ClassicLocale.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace Vantor {

namespace {

std::string Fixed(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : "0.000000";
}

long ReadLong(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

int ReadInt(const std::string& text)
{
    const long value = ReadLong(text);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

double ReadDouble(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, ClassicLocale());
}

} // namespace

std::vector<std::string> BuildMovieChildArguments(const std::string& program, const SMovieChildFiles& files,
                                                  const CQuickTimeVROptions& options, bool userInterface)
{
    return {program,
            kMovieChildSwitch,
            files.sourceImage,
            files.workFile,
            files.movieFile,
            std::to_string(options.quality),
            std::to_string(options.codec),
            "1",
            Fixed(options.panAngle),
            Fixed(options.startAngle),
            std::to_string(options.viewWidth),
            std::to_string(options.viewHeight),
            userInterface ? "1" : "0"};
}

std::optional<SMovieChildValues> ReadMovieChildArguments(std::span<const std::string> args)
{
    if (args.size() != kMovieChildArgumentCount) return std::nullopt;
    SMovieChildValues v;
    v.sourceImage = args[2];
    v.workFile = args[3];
    v.movieFile = args[4];
    v.quality = ReadInt(args[5]);
    v.codec = ReadInt(args[6]);
    v.constant = ReadLong(args[7]);
    v.panAngle = ReadDouble(args[8]);
    v.startAngle = ReadDouble(args[9]);
    v.viewWidth = ReadInt(args[10]);
    v.viewHeight = ReadInt(args[11]);
    v.userInterface = ReadInt(args[12]) != 0;
    return v;
}

std::string FormatMovieChildResult(int32_t result)
{
    // A line of its own even after output of the writer that did not end its line.
    return "\nresult " + std::to_string(result) + "\n";
}

std::optional<int32_t> FindMovieChildResult(std::string_view output)
{
    std::optional<int32_t> found;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        constexpr std::string_view kPrefix = "result ";
        if (line.starts_with(kPrefix)) {
            const std::string_view number = line.substr(kPrefix.size());
            int32_t value = 0;
            const auto [end2, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error == std::errc() && end2 == number.data() + number.size()) found = value;
        }
        start = end + 1;
    }
    return found;
}

} // namespace Vantor
