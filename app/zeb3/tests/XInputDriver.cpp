#include "XInputDriver.h"

#include <X11/Xlib.h>

#include <sstream>
#include <thread>
#include <vector>

// libXtst's entry point; its header is not installed here, the library is.
extern "C" int XTestFakeKeyEvent(Display* display, unsigned int keycode, Bool isPress, unsigned long delay);

namespace XInput {

namespace {

struct STopLevel {
    Window window = 0;
    std::string title;
    bool popup = false;
};

// The viewable children of the root window, bottom first.
std::vector<STopLevel> TopLevels(Display* display)
{
    std::vector<STopLevel> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        STopLevel top{children[i], "", attributes.override_redirect != 0};
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            top.title = name;
            XFree(name);
        }
        found.push_back(top);
    }
    if (children) XFree(children);
    return found;
}

// Windows come and go while the driver looks at them: a request on a window that is gone (BadWindow,
// or BadMatch when focusing one being unmapped) reads as "not there", never ends the test.
int IgnoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

// Time for the program to take an event in before the next one.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

} // namespace

CDriver::CDriver() : m_display(XOpenDisplay(nullptr))
{
    XSetErrorHandler(IgnoreVanishedWindows);
}

CDriver::~CDriver()
{
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

unsigned long CDriver::FindWindow(const std::string& titlePart) const
{
    for (const STopLevel& top : TopLevels(static_cast<Display*>(m_display)))
        if (!top.popup && top.title.find(titlePart) != std::string::npos) return top.window;
    return 0;
}

unsigned long CDriver::WaitForWindow(const std::string& titlePart, std::chrono::milliseconds limit) const
{
    unsigned long window = 0;
    WaitFor([&] { return (window = FindWindow(titlePart)) != 0; }, limit);
    return window;
}

bool CDriver::HasPopup() const
{
    for (const STopLevel& top : TopLevels(static_cast<Display*>(m_display)))
        if (top.popup) return true;
    return false;
}

void CDriver::Focus(unsigned long window)
{
    Display* display = static_cast<Display*>(m_display);
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    Settle();
}

void CDriver::Type(const std::string& chord)
{
    Display* display = static_cast<Display*>(m_display);
    std::vector<KeyCode> codes;
    std::stringstream parts(chord);
    for (std::string name; std::getline(parts, name, '+');)
        codes.push_back(XKeysymToKeycode(display, XStringToKeysym(name.c_str())));
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, 0);
    XSync(display, False);
    Settle();
}

bool CDriver::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace XInput
