// The older binary stock lens files and their conversion into the lens document.
#include "engine/alignment/FieldOfView.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LegacyRecords.h"
#include "engine/foundation/xml/XmlElementWriters.h"
#include "engine/project/lens/Lens.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

namespace Vantor {

namespace {

constexpr uint32_t kBufferSize = 4096;
constexpr double kTenThousandthsPerMillimetre = 10000;
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kIndent = "\t";

void Put(std::ostream& stream, std::string_view text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

CLegacyNumberFormat::CLegacyNumberFormat(std::ostream& stream)
    : m_stream(stream), m_flags(stream.flags()), m_precision(stream.precision())
{
    stream.flags(std::ios_base::dec);
    stream.precision(6);
}

CLegacyNumberFormat::~CLegacyNumberFormat()
{
    m_stream.flags(m_flags);
    m_stream.precision(m_precision);
}

double ConvertLegacyFieldOfView(double focalLength, int32_t filmType, bool fisheye)
{
    // The film side in whole ten-thousandths of a millimetre, as the older files computed it.
    const auto side = static_cast<uint32_t>(CLens::GetFilmSize(filmType, true) * kTenThousandthsPerMillimetre);
    return GetFieldOfViewFromFocalLength(focalLength * kTenThousandthsPerMillimetre, side, fisheye ? 1 : 0, 0);
}

void CLegacyStockLens::Serialize(CArchiveReader& archive)
{
    version = archive.ReadInt();
    if (version != 2 && version != 3) throw CArchiveError("unknown lens version");
    name = ReadArchiveString(archive);
    description = ReadArchiveString(archive);
    ReadArchiveString(archive);
    ReadArchiveString(archive);
    tilt = archive.ReadDouble();
    focalLength = archive.ReadDouble();
    horizontalMisalignment = archive.ReadDouble();
    verticalMisalignment = archive.ReadDouble();
    if (version == 2) horizontalMisalignment = verticalMisalignment = 0;
    filmType = archive.ReadInt();
    halfK2 = archive.ReadInt();
    archive.ReadInt();
    fisheye = archive.ReadBool();
    archive.ReadByte();
    archive.ReadByte();
}

void WriteLegacyLensXml(std::ostream& stream, const CLegacyStockLens& lens)
{
    const int64_t k2 = 2 * int64_t(lens.halfK2);
    Put(stream, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n");
    Put(stream, "<vantorLens>\n");
    WriteXmlElement(stream, "name", lens.name.c_str(), kIndent, kLineEnd);
    WriteXmlElement(stream, "description", lens.description.c_str(), kIndent, kLineEnd);
    WriteXmlDoubleElement(stream, "tilt", lens.tilt, kIndent, kLineEnd);
    // Kept within 32 bits; the lens reader limits it to its range.
    WriteXmlIntElement(stream, "K2", static_cast<int32_t>(k2 > INT32_MAX ? INT32_MAX : k2 < INT32_MIN ? INT32_MIN : k2),
                       kIndent, kLineEnd);
    WriteXmlIntElement(stream, "type", lens.fisheye ? 1 : 0, kIndent, kLineEnd);
    WriteXmlDoubleElement(stream, "mfov", ConvertLegacyFieldOfView(lens.focalLength, lens.filmType, lens.fisheye),
                          kIndent, kLineEnd);
    WriteXmlDoubleElement(stream, "horizontalMisalignment", lens.horizontalMisalignment, kIndent, kLineEnd);
    WriteXmlDoubleElement(stream, "verticalMisalignment", lens.verticalMisalignment, kIndent, kLineEnd);
    Put(stream, "</vantorLens>\n");
    stream.flush();
}

bool ConvertLegacyLensToXml(const std::string& path, std::ostream& output, CError& error)
{
    std::ifstream file;
    char buffer[kBufferSize];
    file.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) error.AddErrorFormatted(kMessageOlderFileNotOpened, path);
    try {
        if (!file.is_open()) throw CArchiveError("not opened");
        std::error_code code;
        const uintmax_t size = std::filesystem::file_size(path, code);
        if (code) throw CArchiveError("no size");
        CArchiveReader archive(file, size);
        CLegacyStockLens lens;
        lens.Serialize(archive);
        const CLegacyNumberFormat format(output);
        WriteLegacyLensXml(output, lens);
        if (!output) throw CArchiveError("not written");
    } catch (const CArchiveError&) {
        error.AddError(kMessageLegacyLensNotConverted);
        return false;
    }
    return true;
}

} // namespace Vantor
