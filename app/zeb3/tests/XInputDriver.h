// Test support: drives another program's windows on the X display as a person would, with real key
// presses through the XTEST extension: finds top-level windows by title, gives one the keyboard
// focus (there is no window manager under Xvfb to do it) and types keys named by their X keysym
// names, with modifiers joined by '+' ("Alt_L+f", "Return"). Window ids are X window ids, 0 for
// none. The X headers stay in the .cpp: their macros clash with everything.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace XInput {

class CDriver {
public:
    CDriver();
    ~CDriver();
    CDriver(const CDriver&) = delete;
    CDriver& operator=(const CDriver&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // The first viewable top-level window (not a menu) whose title holds the text.
    unsigned long FindWindow(const std::string& titlePart) const;
    unsigned long WaitForWindow(const std::string& titlePart, std::chrono::milliseconds limit) const;
    // A menu (an override-redirect window) is open.
    bool HasPopup() const;

    void Focus(unsigned long window);
    // Presses the keys of the chord together and releases them in the opposite order.
    void Type(const std::string& chord);

    // Polls every 50 ms until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

private:
    void* m_display;
};

} // namespace XInput
