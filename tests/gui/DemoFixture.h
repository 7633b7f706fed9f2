#pragma once
// The demo database on SQLite, built once per test program with the data module's own demo loader and
// copied for every test that may change it.

#include "GuiTestSupport.h"

#include <QLineEdit>

#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/DemoData.h"
#include "engine/Dsn.h"

namespace lumir::test {

inline NolRecsBaseServer FileProfile(const QString &Path)
{
    return ParseDsn(QStringLiteral("file:") + Path).Profile;
}

inline void BuildDemoFile(const QString &Path)
{
    TAppCore core(std::make_unique<MemoryVault>());
    TAppDB db(core, StartProfile{FileProfile(Path), 2021});
    LoadDemoData(db);
}

// The demo password of a demo login.
inline QString DemoPassword(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    qFatal("no demo login %s", qPrintable(Name));
    return {};
}

// The login dialog's answer: Name and Password typed in, then "Нэвтрэх".
inline ModalScript::Answer LoginAs(const QString &Name, const QString &Password)
{
    return [Name, Password](QDialog &D) {
        Child<QLineEdit>(D, "EntryUsername")->setText(Name);
        Child<QLineEdit>(D, "EntryPassword")->setText(Password);
        return int(ModalOk);
    };
}

} // namespace lumir::test
