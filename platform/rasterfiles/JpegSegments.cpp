// The application segments of a JPEG file, read by walking its markers up to the first scan.
#include "platform/rasterfiles/RasterCodec.h"

namespace Platform {

using RasterInternal::CRasterInput;

int32_t ReadJpegSegments(int fd, std::vector<SJpegSegment>& segments)
{
    return RasterInternal::GuardAllocation([&] {
        // After a later error the segments read so far stay in the list.
        segments.clear();
        CRasterInput in(fd);
        uint8_t soi[2];
        if (!in.Read(soi, 2)) return in.ShortReadCode(kRasterTruncated);
        if (soi[0] != 0xFF || soi[1] != 0xD8) return kRasterUnknownFormat;
        for (;;) {
            int byte = in.ReadByte();
            // A marker must follow directly on the segment before it; a negative value means that
            // no byte could be read.
            if (byte != 0xFF) return byte < 0 ? in.ShortReadCode(kRasterTruncated) : kRasterDamaged;
            while (byte == 0xFF) byte = in.ReadByte(); // fill bytes
            if (byte < 0) return in.ShortReadCode(kRasterTruncated);
            const auto marker = uint8_t(byte);
            if (marker == 0xDA || marker == 0xD9) return kRasterSuccess; // start of scan, end of image
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
            uint16_t length = 0;
            if (!in.U16BE(length)) return in.ShortReadCode(kRasterTruncated);
            // The length counts its own two bytes: 2 is an empty segment, and anything less would
            // make the subtractions below wrap.
            if (length < 2) return kRasterDamaged;
            if (marker < 0xE0 || marker > 0xEF) {
                if (!in.Skip(length - 2u)) return in.ShortReadCode(kRasterTruncated);
                continue;
            }
            SJpegSegment segment;
            segment.marker = marker;
            // Checked before the allocation: a length of 65535 with 10 bytes left in the file is
            // refused without taking memory for it.
            if (length - 2u > in.Remaining()) return in.ShortReadCode(kRasterTruncated);
            segment.data.resize(length - 2u);
            if (!in.Read(segment.data.data(), segment.data.size())) return in.ShortReadCode(kRasterTruncated);
            segments.push_back(std::move(segment));
        }
    });
}

} // namespace Platform
