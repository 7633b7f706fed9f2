#pragma once
// A small database file like the demo's, built with the program's own data module: users of every kind
// of right, two forms and a few regions. Passwords are stored in plain text, as old rows are.

#include "GuiTestSupport.h"

#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/Dsn.h"

#include <QTemporaryDir>

namespace lumir::test {

struct DemoUser {
    const char *Key;
    const char *Name;
    const char *Password;
    const char *Full;
    const char *Addr;
    int Permission;
    int OrgKey;
    int Aimag;
    int Soum;
    int Level;
};

// nyam: a reporting unit (organisation 3); stat: aimag statistics (organisation 0); admin: permission 9;
// unit1: organisation 1; odd: a permission text that is no number.
inline const QList<DemoUser> &DemoUsers()
{
    static const QList<DemoUser> users = {
        {"1000000001", "nyam", "nuuts1", "Нямаа Дорж", "Төв аймгийн нэгдсэн эмнэлэг", 1, 3, 11, 1, 2},
        {"1000000002", "stat", "stat22", "Сарнай Бат", "Төв аймгийн статистик", 1, 0, 11, 0, 1},
        {"1000000003", "admin", "admin9", "Админ", "Эрүүл мэндийн яам", 9, 0, 0, 0, 0},
        {"1000000004", "unit1", "unit11", "Ганаа", "Өрхийн эмнэлэг", 1, 1, 11, 2, 2},
    };
    return users;
}

inline NolRecsBaseServer FileProfile(const QString &Path) { return ParseDsn(QStringLiteral("file:") + Path).Profile; }

inline void BuildDemoFile(const QString &Path)
{
    TAppCore core(std::make_unique<MemoryVault>());
    TAppDB db(core, StartProfile{FileProfile(Path), 2021});
    db.CreateFixedTables();
    const auto insert = [&](const char *Table, const QStringList &Fields, const QVariantList &Values) {
        db.Write(RowInsertStatement(QLatin1String(Table), Fields, Values));
    };
    const QStringList userFields{QStringLiteral("USERKEY"),  QStringLiteral("USERNAME"),   QStringLiteral("USERPASS"),
                                 QStringLiteral("USERFULL"), QStringLiteral("USERADDR"),   QStringLiteral("PERMISSION"),
                                 QStringLiteral("ORGKEY"),   QStringLiteral("REGIONSA"),   QStringLiteral("REGIONSS"),
                                 QStringLiteral("REGIONSH"), QStringLiteral("REGIONSD"),   QStringLiteral("REGIONSL")};
    for (const DemoUser &u : DemoUsers())
        insert("LUMIRUSER", userFields,
               {QString::fromUtf8(u.Key), QString::fromUtf8(u.Name), QString::fromUtf8(u.Password),
                QString::fromUtf8(u.Full), QString::fromUtf8(u.Addr), u.Permission, u.OrgKey, u.Aimag, u.Soum, 1, 5,
                u.Level});
    const QStringList reportFields{QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"),
                                   QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                   QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")};
    insert("LUMIRREPORT", reportFields, {100, 2021, 1, QStringLiteral("Эмнэлгийн үйл ажиллагаа"), 0, 0});
    insert("LUMIRREPORT", reportFields, {101, 2021, 1, QStringLiteral("Эмнэлгийн ор хөнжил"), 6, 4});
    insert("LUMIRREPORT", reportFields, {102, 2021, 1, QStringLiteral("Ажиллагсдын тоо"), 5, 3});
    const QStringList regionFields{QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
                                   QStringLiteral("REGIONNODE"), QStringLiteral("REGIONNAME")};
    int key = 1;
    for (const auto &[aimag, soum, name] : std::initializer_list<std::tuple<int, int, const char *>>{
             {11, 0, "Төв"}, {11, 1, "Зуунмод"}, {11, 2, "Алтанбулаг"}, {12, 0, "Сэлэнгэ"}, {12, 1, "Сүхбаатар"}})
        insert("LUMIRREGION", regionFields, {key++, aimag, soum, soum == 0 ? 0 : 1, QString::fromUtf8(name)});
}

} // namespace lumir::test
