#pragma once
// Errors of the data layer. They travel as exceptions up to the command that ran into them; the text is a
// Mongolian sentence that says what failed, followed by the database client's own words where it gave any.

#include <QString>
#include <stdexcept>

namespace lumir {

class DataError : public std::runtime_error {
public:
    enum class Kind {
        Connection,     // the connection could not be opened
        ConnectionLost, // the connection broke while a statement ran
        DuplicateKey,   // the server refused a row whose key already exists
        Deadlock,       // the server gave the transaction up for another one's sake; run again, it may pass
        Statement,      // the server refused a statement for another reason
        Conversion,     // a value could not be read or stored as the field's type
        Usage,          // the program used a dataset or a name the wrong way (unknown field, bad filter ...),
                        // or the user may not do what was asked (the sentence says why)
        Locked,         // the report is confirmed: a save is refused with the lock's sentence
    };

    DataError(Kind K, const QString &Message) : std::runtime_error(Message.toStdString()), m_kind(K), m_message(Message)
    {
    }

    Kind ErrorKind() const { return m_kind; }
    QString Message() const { return m_message; }

    // Where the error came from, for the log and the details of a message: the data module's operation and
    // the statement's text. Values bound to the statement are never part of it (they may be passwords).
    void SetContext(const QString &Operation, const QString &Statement)
    {
        m_operation = Operation;
        m_statement = Statement.size() > MaxStatement ? Statement.left(MaxStatement) + QStringLiteral(" …") : Statement;
    }
    QString Operation() const { return m_operation; }
    QString Statement() const { return m_statement; }
    // The known lines of the context ("Үйлдэл: …", "SQL: …"); empty when there is none.
    QString Details() const
    {
        QString d;
        if (!m_operation.isEmpty())
            d += QStringLiteral("Үйлдэл: ") + m_operation;
        if (!m_statement.isEmpty())
            d += (d.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("SQL: ") + m_statement;
        return d;
    }

private:
    static constexpr qsizetype MaxStatement = 4000; // a sheet's statement can run to megabytes

    Kind m_kind;
    QString m_message;
    QString m_operation;
    QString m_statement;
};

} // namespace lumir
