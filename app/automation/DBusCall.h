// CDBusCall: one incoming call whose reply is sent later (or at once) by the service: a plain
// reply, E_FAIL as Quilvant.Error.Failed with the joined error texts, or E_INVALIDARG as
// InvalidArgs. Copyable; each call must be answered exactly once.
#pragma once

#include "engine/foundation/Error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include <initializer_list>

namespace Automation {

// The texts of all errors of the report joined with "\n"; empty without errors.
QString JoinedErrorTexts(const Vantor::CError& report);

class CDBusCall {
public:
    // Marks the message's reply as delayed.
    CDBusCall(QDBusConnection connection, const QDBusMessage& message);

    const QDBusMessage& Message() const { return m_message; }
    // The unique name of the caller.
    QString Caller() const { return m_message.service(); }

    void Reply(const QVariantList& values = {}) const;
    // Failed with the report's errors (the report must hold at least one).
    void Fail(const Vantor::CError& report) const;
    // Failed with one message of the language resources.
    void FailWith(int32_t messageId) const;
    // InvalidArgs for a required string left empty.
    void InvalidArgs() const;
    // InvalidArgs with the message of a text longer than kMaxArgumentLength; true when the call
    // was answered so.
    bool RefuseOversized(std::initializer_list<QString> texts) const;

private:
    QDBusConnection m_connection;
    QDBusMessage m_message;
};

} // namespace Automation
