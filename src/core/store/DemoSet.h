#pragma once
// The demonstration data set as the tools tell it: the logins it makes (for the README, `lumir-cli db demo`
// and the tour, which logs in with them) and what loading it made. The set itself is written by the store
// that holds it (see SqlReportStore::LoadDemo); what it is does not depend on where it is kept.

#include <QList>
#include <QString>

namespace lumir {

struct DemoLogin {
    QString Name;
    QString Password;
    QString Role; // Mongolian description for the README and the CLI's output
};

struct DemoSummary {
    int Users = 0;
    int Forms = 0;
    int Reports = 0;   // status rows
    int ValueRows = 0; // rows of the value tables
};

// The logins the demo data set creates.
QList<DemoLogin> DemoLogins();

} // namespace lumir
