// A libtiff file over a descriptor the caller opened, reading or writing from the descriptor's
// position at the time of opening (offsets in the file count from there). libtiff's messages are
// dropped; failures surface through the results of the calls, and a write the system refused is
// remembered (WriteFailed).
#pragma once

#include <cstdint>

#include <tiffio.h>

namespace Platform::RasterInternal {

class CTiffDescriptor {
public:
    // mode: libtiff's ("r", "w", "w8" for BigTIFF).
    CTiffDescriptor(int fd, const char* mode);
    ~CTiffDescriptor();
    CTiffDescriptor(const CTiffDescriptor&) = delete;
    CTiffDescriptor& operator=(const CTiffDescriptor&) = delete;

    TIFF* Get() const { return m_tiff; }
    // Writes the directory and closes; false when anything could not be written.
    bool Close();
    bool WriteFailed() const { return m_writeFailed; }
    int GetError() const { return m_error; }

private:
    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t handle, toff_t offset, int whence);
    static int CloseProc(thandle_t handle);
    static toff_t Size(thandle_t handle);
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
    static int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    int m_fd;
    uint64_t m_base = 0;     // descriptor position at opening
    uint64_t m_position = 0; // relative to m_base
    uint64_t m_end = 0;      // written so far (writing) or the file's size (reading)
    bool m_writeFailed = false;
    int m_error = 0;
    TIFF* m_tiff = nullptr;
};

} // namespace Platform::RasterInternal
