// Scanners over SANE: the devices the installed backends find, one opened device with its options
// by name, and the frames of a page read a buffer at a time.
//
// The library is initialised on first use (without an authorisation callback: a device that wants
// a password fails with kScanAccessDenied) and left by ShutdownScanners, which a program that scans
// calls in its own shutdown (CScannerLibraryOwner), never from the exit handlers: the backends that
// a listing loads register their own exit-time destructors after any handler the program set, so
// theirs run first and the library's exit would then use what they destroyed.
// Results are the library's status codes (kScanGood ...). Listing, opening and reading may take
// long: callers run them off their user-interface thread. A device is used by one thread at a time,
// except Cancel, which any thread may call while another reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Platform {

// Status codes.
inline constexpr int32_t kScanGood = 0;
inline constexpr int32_t kScanUnsupported = 1;
inline constexpr int32_t kScanCancelled = 2;
inline constexpr int32_t kScanDeviceBusy = 3;
inline constexpr int32_t kScanInvalid = 4;
inline constexpr int32_t kScanEndOfFrame = 5;
inline constexpr int32_t kScanJammed = 6;
inline constexpr int32_t kScanNoDocuments = 7;
inline constexpr int32_t kScanCoverOpen = 8;
inline constexpr int32_t kScanIoError = 9;
inline constexpr int32_t kScanNoMemory = 10;
inline constexpr int32_t kScanAccessDenied = 11;

// Frame formats: the whole picture (grey or interleaved RGB), or one colour of a three-pass scan.
inline constexpr int32_t kFrameGrey = 0;
inline constexpr int32_t kFrameRGB = 1;
inline constexpr int32_t kFrameRed = 2;
inline constexpr int32_t kFrameGreen = 3;
inline constexpr int32_t kFrameBlue = 4;

struct SScannerDevice {
    std::string name; // what Open takes
    std::string vendor;
    std::string model;
    std::string type;
};

// What a frame will hold, as the device announces it before reading.
struct SScanFrame {
    int32_t format = kFrameGrey;
    bool lastFrame = true;
    int32_t bytesPerLine = 0;
    int32_t pixelsPerLine = 0;
    int32_t lines = 0;  // -1: not known before the frame ends (a hand scanner)
    int32_t depth = 0;  // bits per sample: 1, 8 or 16
};

// An option as the dialog shows it. A number option gives its listed values, or its range
// (minimum, maximum, step 0 for any) when it has one instead. Values are texts; numbers in the "C"
// locale.
struct SScannerOption {
    std::string name;
    std::string title;
    bool number = false;
    bool active = false;   // present and settable now
    std::string value;
    std::vector<std::string> choices;
    bool range = false;
    double minimum = 0, maximum = 0, step = 0;
};

// The library's text of a status.
std::string ScanStatusText(int32_t status);

// The devices found now, in the library's order.
int32_t ListScanners(std::vector<SScannerDevice>& devices);

// Leaves the library once every device is closed; the next use initialises it again (and so reads
// its configuration again).
void ShutdownScanners();

// Leaves the library at the end of its owner's life (if it was used by then).
class CScannerLibraryOwner {
public:
    CScannerLibraryOwner() = default;
    ~CScannerLibraryOwner() { ShutdownScanners(); }
    CScannerLibraryOwner(const CScannerLibraryOwner&) = delete;
    CScannerLibraryOwner& operator=(const CScannerLibraryOwner&) = delete;
};

class CScanner {
public:
    // kScanGood with the device in scanner, else the failure and no device.
    static int32_t Open(const std::string& name, std::unique_ptr<CScanner>& scanner);
    ~CScanner(); // cancels what runs and closes the device
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    const std::string& GetName() const { return m_name; }

    // False when the device has no option of that name.
    bool GetOption(const std::string& name, SScannerOption& option) const;
    // Sets a string, integer or fixed-point option from its text (a number rounded as the option
    // takes it); kScanInvalid for an unknown name, an inactive option or a text that is no number.
    int32_t SetOption(const std::string& name, const std::string& value);

    // Starts the next frame (or the next page of a feeder).
    int32_t Start();
    int32_t GetFrame(SScanFrame& frame) const;
    // Reads up to buffer.size() bytes; length is what came. kScanEndOfFrame when the frame is done.
    int32_t Read(std::span<uint8_t> buffer, size_t& length);
    // Ends the pages of this start; from any thread: a read under way answers kScanCancelled.
    void Cancel();

private:
    CScanner(std::string name, void* handle);

    std::string m_name;
    void* m_handle;
};

} // namespace Platform
