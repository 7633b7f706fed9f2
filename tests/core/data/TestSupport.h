#pragma once
// Shared helpers of the data-layer tests.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <gtest/gtest.h>

namespace lumir::test {

// Driver plugins and the keyring need an application object.
inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "lumir-tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

inline QSqlQuery Exec(QSqlDatabase &Db, const QString &Text)
{
    QSqlQuery q(Db);
    if (!q.exec(Text))
        ADD_FAILURE() << Text.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

} // namespace lumir::test

// gtest prints QStrings readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }
QT_END_NAMESPACE
