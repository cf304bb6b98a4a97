#include "engine/bitmapio/tiff/TiffStripWriter.h"

#include <system_error>

namespace Vantor::BitmapIOInternal {

CTiffStripWriter::CTiffStripWriter(CTiffFile& file) : m_file(file)
{
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // No thread: Write writes at once.
    }
}

CTiffStripWriter::~CTiffStripWriter()
{
    Finish();
}

bool CTiffStripWriter::Write(uint32_t strip, void* data, tmsize_t size)
{
    if (!m_thread.joinable()) {
        if (!m_failed && m_file.WriteEncodedStrip(strip, data, size) < 0) m_failed = true;
        return !m_failed;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending; });
    if (m_failed) return false;
    m_strip = strip;
    m_data = data;
    m_size = size;
    m_pending = true;
    m_changed.notify_all();
    return true;
}

bool CTiffStripWriter::Finish()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    return !m_failed;
}

void CTiffStripWriter::Loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stop; });
        if (!m_pending) return;
        const uint32_t strip = m_strip;
        void* const data = m_data;
        const tmsize_t size = m_size;
        lock.unlock();
        const bool written = m_file.WriteEncodedStrip(strip, data, size) >= 0;
        lock.lock();
        if (!written) m_failed = true;
        m_pending = false;
        m_changed.notify_all();
    }
}

} // namespace Vantor::BitmapIOInternal
