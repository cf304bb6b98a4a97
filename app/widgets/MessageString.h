// A formatted engine message as the text a control shows.
#pragma once

#include "engine/foundation/Messages.h"

#include <QString>

inline QString ToQString(const Vantor::CMessageText& message)
{
    return QString::fromStdString(message.GetString());
}
