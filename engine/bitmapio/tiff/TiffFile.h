// CTiffFile: one open TIFF file and every libtiff call made on it.
//
// The file is opened over a descriptor the object owns, with its own error and warning handlers:
// libtiff's texts are never shown (each call's result says whether it worked), the last error text
// is kept for diagnosis, and one thread's handlers never receive another thread's messages. Every
// call runs under the file's own lock, so a file may be handed between threads.
//
// libtiff's RGBA reads stop at the first damaged strip or tile and answer false, rather than hand
// back a raster with holes. Writing: every byte libtiff writes is checked; Close flushes the final directory, syncs and
// closes the descriptor and answers false when any of it, or any earlier write, failed. Runs of
// consecutive bytes (the strips) are written past the page cache where the file system allows
// (CUnbufferedRunWriter), so the sync at the end has little left to write. The sub-directory codec
// reads and appends raw bytes at file offsets through ReadBytes/AppendBytes.
#pragma once

#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/files/PosixFile.h"
#include "engine/foundation/files/UnbufferedRunWriter.h"

#include <tiffio.h>

#include <bitset>
#include <cstdint>
#include <span>
#include <string>

namespace Vantor::BitmapIOInternal {

class CPrivateDataSubDirectoryInfo;

// One field of a sub-directory on its way between the file and a functor: its TIFF type, element
// count and values in machine byte order.
struct CTiffFieldArguments {
    uint32_t type = 0;
    uint32_t count = 0;
    const void* values = nullptr;
};

// What ReadSubDirectory hands each field it finds to, and what WriteSubDirectory asks for the
// values of each field it writes (the type is set to the entry's; the functor sets count and
// values, which must stay valid until the next call). Result 1; 0 leaves the field out.
class ITiffFieldFunctor {
public:
    virtual int Call(int tag, CTiffFieldArguments& arguments) = 0;

protected:
    ~ITiffFieldFunctor() = default;
};

// What ReadSubDirectory made of a directory.
enum class ESubDirectoryRead {
    Whole,            // every entry of the table's fields went to the functor
    FieldsBeyondFile, // entries whose values lie beyond the file, or would pass its size, were left out
    BeyondFile,       // the directory's table lies outside the file (or claims too many entries): nothing read
};

class CTiffFile {
public:
    // The runs of a file being written gather in a buffer of this size before they go to the disk.
    static constexpr size_t kRunBufferBytes = size_t(2) << 20;

    CTiffFile() = default;
    // Opens at once: mode "r..." reads an existing regular file, "w..." creates or truncates.
    CTiffFile(const std::string& fileName, const char* mode) { Open(fileName, mode); }
    ~CTiffFile() { Close(); }
    CTiffFile(const CTiffFile&) = delete;
    CTiffFile& operator=(const CTiffFile&) = delete;

    // Closes a file already open; true when libtiff opened the file. On failure GetSystemError
    // tells why the descriptor could not be had (0 when libtiff refused the content).
    bool Open(const std::string& fileName, const char* mode);
    // Takes over a descriptor opened by the caller (the mode's access must match it).
    bool Open(CUniqueFd descriptor, const std::string& fileName, const char* mode);
    // Writes what is pending, closes; false when anything written did not reach the file.
    bool Close();
    bool IsOpen() const { return m_tiff != nullptr; }
    // For a writer that makes its own libtiff calls on this file, on this thread, between the
    // calls made here; the file's I/O, handlers and Close stay in force.
    TIFF* GetHandle() const { return m_tiff; }

    template <class... A>
    bool GetField(uint32_t tag, A... values)
    {
        CCallGuard guard(*this);
        return m_tiff && TIFFGetField(m_tiff, tag, values...) == 1;
    }
    template <class... A>
    bool GetFieldDefaulted(uint32_t tag, A... values)
    {
        CCallGuard guard(*this);
        return m_tiff && TIFFGetFieldDefaulted(m_tiff, tag, values...) == 1;
    }
    template <class... A>
    bool SetField(uint32_t tag, A... values)
    {
        CCallGuard guard(*this);
        return m_tiff && TIFFSetField(m_tiff, tag, values...) == 1;
    }
    // libtiff's description of the tag, or null.
    const TIFFField* FindField(uint32_t tag, TIFFDataType type = TIFF_ANY);

    bool CheckpointDirectory();
    tmsize_t ScanlineSize();
    tmsize_t StripSize();
    uint32_t NumberOfStrips();
    tmsize_t ReadEncodedStrip(uint32_t strip, void* buffer, tmsize_t size);
    bool ReadRGBAStrip(uint32_t row, uint32_t* raster);
    tmsize_t WriteEncodedStrip(uint32_t strip, void* data, tmsize_t size);
    bool IsTiled();
    tmsize_t TileSize();
    tmsize_t TileRowSize();
    uint32_t NumberOfTiles();
    tmsize_t ReadEncodedTile(uint32_t tile, void* buffer, tmsize_t size);
    bool ReadRGBATile(uint32_t x, uint32_t y, uint32_t* raster);
    // Whether libtiff's RGBA reader can decode the file's samples.
    bool RGBAImageOK();

    // Reads the private sub-directory at the offset: each entry the table knows, of a type the tag
    // map holds, whose values lie inside the file goes to the functor. Every count and offset is
    // checked against the file before anything is allocated, and all the values read together never
    // exceed the file's size (entries may not make a small file read itself over and over).
    ESubDirectoryRead ReadSubDirectory(uint64_t offset, const CPrivateDataSubDirectoryInfo& info,
                                       ITiffFieldFunctor& functor);
    // Appends a sub-directory of the table's entries whose field bits are set, their values asked
    // from the functor; its offset, or 0 when nothing could be written.
    uint64_t WriteSubDirectory(const CPrivateDataSubDirectoryInfo& info, const std::bitset<128>& fieldBits,
                               ITiffFieldFunctor& functor);

    // Raw access for the sub-directories. The file's byte order and form.
    bool IsBigEndian();
    bool IsBigTiff();
    // Reads exactly the bytes at the offset; false when the file ends before.
    bool ReadBytes(uint64_t offset, std::span<uint8_t> bytes);
    uint64_t GetFileSize();
    // Appends the bytes at the end of the file, after a pad byte when the end is odd (TIFF offsets
    // are even); the offset they start at, or 0 on failure.
    uint64_t AppendBytes(std::span<const uint8_t> bytes);

    // The errno of the failed open or write (0: none recorded).
    int GetSystemError() const { return m_systemError; }
    // libtiff's last error text on this file.
    const std::string& GetLastMessage() const { return m_lastMessage; }
    const std::string& GetFileName() const { return m_fileName; }

private:
    // Serialises the calls on this file.
    class CCallGuard {
    public:
        explicit CCallGuard(CTiffFile& file) : m_guard(file.m_lock) {}

    private:
        CCriticalSectionGuard m_guard;
    };

    static tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size);
    static tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size);
    static toff_t SeekProc(thandle_t handle, toff_t offset, int whence);
    static int CloseProc(thandle_t handle);
    static toff_t SizeProc(thandle_t handle);
    static int MapProc(thandle_t handle, void** base, toff_t* size);
    static void UnmapProc(thandle_t handle, void* base, toff_t size);
    static int ErrorHandler(TIFF* tiff, void* user, const char* module, const char* format, va_list args);
    static int WarningHandler(TIFF* tiff, void* user, const char* module, const char* format, va_list args);

    void RecordWriteFailure(int error);
    // Writes the gathered runs; false (recorded) when that fails.
    bool FlushRuns();
    // The file's size with the bytes still gathered.
    uint64_t GetLogicalSize();

    TIFF* m_tiff = nullptr;
    CCriticalSection m_lock;
    CUniqueFd m_fd;
    uint64_t m_position = 0;      // libtiff's position in the file; transfers are positioned
    CUnbufferedRunWriter m_runs; // libtiff's writes, while writing
    bool m_writing = false;
    bool m_writeFailed = false;
    int m_systemError = 0;
    std::string m_fileName;
    std::string m_lastMessage;
};

} // namespace Vantor::BitmapIOInternal
