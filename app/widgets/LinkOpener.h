// Following a link target of the desktop's link controls (CStaticLink, CCreditsCtrl). Only targets
// that Vantor::GetOpenableTarget accepts (http, https and mailto addresses, local pages) reach the
// opener; anything else, and a target the opener fails on, beeps. The default opener is
// Vantor::OpenDocument and the default beep QApplication::beep; tests install their own for the
// life of a CLinkOpenerScope. Main thread only.
#pragma once

#include <functional>
#include <string>

struct SLinkOpener {
    std::function<bool(const std::string& argument)> open; // the accepted target's argument
    std::function<void()> beep;
};

// True when the target was opened. OpenLinkTarget does not beep.
bool FollowLinkTarget(const std::string& target);
bool OpenLinkTarget(const std::string& target);

class CLinkOpenerScope {
public:
    explicit CLinkOpenerScope(SLinkOpener opener);
    ~CLinkOpenerScope();
    CLinkOpenerScope(const CLinkOpenerScope&) = delete;
    CLinkOpenerScope& operator=(const CLinkOpenerScope&) = delete;

private:
    SLinkOpener m_previous;
};
