/*
 * Passes a link target through the filter and then to the installed opener, or to the default one
 * if none is set. One process-wide opener is shared by the calls, and a scope object swaps it and
 * puts the former one back.
 */
#include "app/widgets/LinkOpener.h"

#include "engine/foundation/OpenDocument.h"

#include <QApplication>

namespace {

SLinkOpener& Installed()
{
    static SLinkOpener opener;
    return opener;
}

} // namespace

bool OpenLinkTarget(const std::string& target)
{
    const SLinkOpener& installed = Installed();
    const std::optional<std::string> argument = Vantor::GetOpenableTarget(target);
    return argument && (installed.open ? installed.open(*argument) : Vantor::OpenDocument(*argument));
}

bool FollowLinkTarget(const std::string& target)
{
    const SLinkOpener& installed = Installed();
    const bool opened = OpenLinkTarget(target);
    if (!opened) {
        if (installed.beep)
            installed.beep();
        else
            QApplication::beep();
    }
    return opened;
}

CLinkOpenerScope::CLinkOpenerScope(SLinkOpener opener) : m_previous(std::move(Installed()))
{
    // Scopes that nest must end in reverse order, since each restores the opener it found.
    Installed() = std::move(opener);
}

CLinkOpenerScope::~CLinkOpenerScope()
{
    Installed() = std::move(m_previous);
}
