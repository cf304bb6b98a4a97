// CTiffStripWriter: writes the strips of a TIFF file on a thread of its own, one after the other
// in the order given, while the caller fills the next strip: with two buffers taking turns, a
// save converts pixels and the file takes them at the same time.
//
// A buffer handed to Write belongs to the writer until the next Write or Finish returns (the
// encoder may change it). Once a strip has failed, later ones are not written and Write and
// Finish return false; the file holds the reason. Finish (or the destructor) waits for the last
// strip; the file is used by no one else until then. Without a thread, strips are written at once.
#pragma once

#include "engine/bitmapio/tiff/TiffFile.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Vantor::BitmapIOInternal {

class CTiffStripWriter {
public:
    explicit CTiffStripWriter(CTiffFile& file);
    ~CTiffStripWriter();
    CTiffStripWriter(const CTiffStripWriter&) = delete;
    CTiffStripWriter& operator=(const CTiffStripWriter&) = delete;

    // Waits for the strip before, then starts writing this one; false when a strip failed.
    bool Write(uint32_t strip, void* data, tmsize_t size);
    // Waits for the last strip; false when a strip failed.
    bool Finish();

private:
    void Loop();

    CTiffFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false; // a strip is handed over and not written yet
    bool m_failed = false;
    bool m_stop = false;
    uint32_t m_strip = 0;
    void* m_data = nullptr;
    tmsize_t m_size = 0;
    std::thread m_thread;
};

} // namespace Vantor::BitmapIOInternal
