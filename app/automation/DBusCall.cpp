/*
 * Wraps an incoming message so that its answer can be sent at any later time from a copy of the
 * call. Construction switches off Qt's automatic reply; after that one of the sending methods must
 * answer, or the client waits until its timeout.
 */
#include "app/automation/DBusCall.h"

#include "app/automation/AutomationNames.h"
#include "engine/foundation/Messages.h"

namespace Automation {

QString JoinedErrorTexts(const Vantor::CError& report)
{
    return report.HasErrors() ? QString::fromUtf8(report.GetErrorText()) : QString();
}

CDBusCall::CDBusCall(QDBusConnection connection, const QDBusMessage& message)
    : m_connection(std::move(connection)), m_message(message)
{
    // Copies of a QDBusMessage share their data, so the mark also reaches the message Qt gave to
    // the slot, and the slot's return value is not sent.
    m_message.setDelayedReply(true);
}

void CDBusCall::Reply(const QVariantList& values) const
{
    m_connection.send(m_message.createReply(values));
}

void CDBusCall::Fail(const Vantor::CError& report) const
{
    m_connection.send(m_message.createErrorReply(QString::fromLatin1(kErrorFailed), JoinedErrorTexts(report)));
}

void CDBusCall::FailWith(int32_t messageId) const
{
    Vantor::CError report;
    report.AddError(messageId);
    Fail(report);
}

void CDBusCall::InvalidArgs() const
{
    m_connection.send(m_message.createErrorReply(QString::fromLatin1(kErrorInvalidArgs), QStringLiteral("A required string is empty.")));
}

bool CDBusCall::RefuseOversized(std::initializer_list<QString> texts) const
{
    for (const QString& text : texts) {
        // A text of 4096 UTF-16 units passes and one of 4097 is refused; the first that is too
        // long ends the loop, so only one reply goes out.
        if (text.size() <= kMaxArgumentLength) continue;
        std::string message;
        Vantor::FormatMessageText(message, kMessageArgumentTooLong, static_cast<uint64_t>(text.size()),
                                  static_cast<uint64_t>(kMaxArgumentLength));
        m_connection.send(
            m_message.createErrorReply(QString::fromLatin1(kErrorInvalidArgs), QString::fromStdString(message)));
        return true;
    }
    return false;
}

} // namespace Automation
