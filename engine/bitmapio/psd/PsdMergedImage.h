// The merged image of a layered PSD/PSB file: level 0 of the picture as grey or red, green and
// blue, then alpha when the stream carries it. One compression code for all channels; with
// PackBits one table of the row byte counts of every channel; each channel is compressed on its
// own (with zip a zlib stream per channel).
//
// Uncompressed, the channels hold the real samples. Compressed, the colour channels are white unless
// the stream asks for the real merged image; only alpha carries real samples (readers compose the
// picture from the layers).
#pragma once

namespace Vantor {
class CMultiResolutionBitmap;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CPsdStream;

// Progress per row: (row / height + channel) / channels.
bool WritePsdMergedImage(CPsdStream& stream, CMultiResolutionBitmap& picture, IProgressNotifier* progress);

} // namespace Vantor::BitmapIOInternal
