/*
 * Keeps one set of dialog functions, empty at first and replaced as a whole.
 */
#include "app/pages/PageDialogs.h"

namespace {

SPageDialogs& Dialogs()
{
    static SPageDialogs dialogs;
    return dialogs;
}

} // namespace

void SetPageDialogs(SPageDialogs dialogs)
{
    Dialogs() = std::move(dialogs);
}

const SPageDialogs& GetPageDialogs()
{
    return Dialogs();
}
