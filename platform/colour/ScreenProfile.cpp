#include "platform/colour/ScreenProfile.h"

#include "platform/dynlib/DynamicLibrary.h"

#include <cstdlib>
#include <mutex>

namespace Platform {

namespace {

// The few Xlib entry points used, declared here so that building needs no X headers.
using XDisplay = void;
using XWindow = unsigned long;
using XAtom = unsigned long;
using XOpenDisplayFn = XDisplay*(const char* name);
using XCloseDisplayFn = int(XDisplay* display);
using XDefaultRootWindowFn = XWindow(XDisplay* display);
using XInternAtomFn = XAtom(XDisplay* display, const char* name, int onlyIfExists);
using XGetWindowPropertyFn = int(XDisplay* display, XWindow window, XAtom property, long offset, long length,
                                 int remove, XAtom requestedType, XAtom* actualType, int* actualFormat,
                                 unsigned long* items, unsigned long* bytesAfter, unsigned char** data);
using XFreeFn = int(void* data);

constexpr XAtom kAnyPropertyType = 0;
constexpr int kSuccess = 0;
// A profile larger than this is not taken from the server.
constexpr unsigned long kMaxProfileBytes = 64ul << 20;

struct SXlib {
    LibraryHandle library = LoadSystemLibrary("libX11.so.6");
    XOpenDisplayFn* openDisplay = reinterpret_cast<XOpenDisplayFn*>(GetSymbol(library, "XOpenDisplay"));
    XCloseDisplayFn* closeDisplay = reinterpret_cast<XCloseDisplayFn*>(GetSymbol(library, "XCloseDisplay"));
    XDefaultRootWindowFn* rootWindow =
        reinterpret_cast<XDefaultRootWindowFn*>(GetSymbol(library, "XDefaultRootWindow"));
    XInternAtomFn* internAtom = reinterpret_cast<XInternAtomFn*>(GetSymbol(library, "XInternAtom"));
    XGetWindowPropertyFn* getProperty =
        reinterpret_cast<XGetWindowPropertyFn*>(GetSymbol(library, "XGetWindowProperty"));
    XFreeFn* free = reinterpret_cast<XFreeFn*>(GetSymbol(library, "XFree"));

    bool IsComplete() const
    {
        return openDisplay && closeDisplay && rootWindow && internAtom && getProperty && free;
    }
};

// Loaded on first use and kept until the process ends; Xlib calls are serialised.
std::mutex g_lock;

const SXlib& Xlib()
{
    static const SXlib xlib;
    return xlib;
}

// Reads the 8-bit property whole: first its size, then its bytes.
bool ReadProperty(const SXlib& x, XDisplay* display, XWindow window, XAtom atom, std::vector<uint8_t>& bytes)
{
    XAtom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.getProperty(display, window, atom, 0, 0, 0, kAnyPropertyType, &type, &format, &items, &after, &data) !=
        kSuccess)
        return false;
    if (data) x.free(data);
    if (format != 8 || after == 0 || after > kMaxProfileBytes) return false;

    data = nullptr;
    const long words = long((after + 3) / 4);
    if (x.getProperty(display, window, atom, 0, words, 0, kAnyPropertyType, &type, &format, &items, &after, &data) !=
            kSuccess ||
        !data)
        return false;
    if (format == 8 && items > 0 && items <= kMaxProfileBytes) bytes.assign(data, data + items);
    x.free(data);
    return !bytes.empty();
}

} // namespace

bool ReadScreenColorProfile(std::vector<uint8_t>& profile)
{
    profile.clear();
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;

    std::lock_guard guard(g_lock);
    const SXlib& x = Xlib();
    if (!x.IsComplete()) return false;
    XDisplay* display = x.openDisplay(name);
    if (!display) return false;
    bool found = false;
    if (const XAtom atom = x.internAtom(display, "_ICC_PROFILE", 1))
        found = ReadProperty(x, display, x.rootWindow(display), atom, profile);
    x.closeDisplay(display);
    return found;
}

} // namespace Platform
