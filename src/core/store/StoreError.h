#pragma once
// The one error of the seam between the program and its data. A store throws it for everything an operation
// could not do; the kind says what the caller can do about it, the message says it to the user in Mongolian.
// Whatever a store is made of (SQL, a service, a copy on disk) it words its failures into these kinds, so a
// window or a command never needs to know which store it talks to. StoreErrorText words any of them.

#include <QString>
#include <stdexcept>

namespace lumir {

enum class StoreErrorKind {
    Refused,     // the user may not do this, or the input is not acceptable; the sentence says why
    NotFound,    // what was asked for does not exist (a form, a user, a unit)
    Locked,      // the report is confirmed: saves are refused until the confirmation is undone
    Conflict,    // someone else changed the same thing at the same moment; doing it again may pass
    Unavailable, // the store cannot be reached (no connection, the connection broke)
    Server,      // the store refused or failed for a reason of its own
    ProgramFault // the program asked the store for something the wrong way
};

class StoreError : public std::runtime_error {
public:
    StoreError(StoreErrorKind Kind, const QString &Message, const QString &Details = QString())
        : std::runtime_error(Message.toStdString()), m_kind(Kind), m_message(Message), m_details(Details)
    {
    }

    StoreErrorKind Kind() const { return m_kind; }
    // The Mongolian sentence: what failed, followed by the store's own words where it gave any.
    QString Message() const { return m_message; }
    // Where it came from ("Үйлдэл: …", "SQL: …"), for the details of a message box and the log; never values.
    QString Details() const { return m_details; }

private:
    StoreErrorKind m_kind;
    QString m_message;
    QString m_details;
};

// The sentence a window or a command shows for the error: its message, or when it has none the kind's own
// sentence.
QString StoreErrorText(const StoreError &Error);
// The kind's own sentence ("Хандах эрхгүй." …).
QString StoreErrorKindText(StoreErrorKind Kind);

} // namespace lumir
