#pragma once
// The program's fixed texts that more than one place shows. A window's own texts live in that window.

#include <QString>

namespace lumir::texts {

inline QString ApplicationTitle() { return QStringLiteral("Vardo Lumir Report System"); }
inline QString ProgramName() { return QStringLiteral("Vardo-Lumir Тайлангийн систем v2021"); }
inline QString Guest() { return QStringLiteral("Зочин"); }

inline QString ServerConnected() { return QStringLiteral("Сервер: Холбогдсон."); }
inline QString ServerNotConnected() { return QStringLiteral("Сервер: Холбогдоогүй."); }
inline QString UserPrefix() { return QStringLiteral("Хэрэглэгч: "); }
// What a refused login is told, in the window and on the command line alike.
inline QString LoginRefused()
{
    return QStringLiteral("Нэвтэрч чадсангүй: хэрэглэгчийн нэр эсвэл нууц үг буруу байна.");
}

// Button captions.
inline QString ButtonYes() { return QStringLiteral("&Тийм"); }
inline QString ButtonCancel() { return QStringLiteral("&Болих"); }
inline QString ButtonClose() { return QStringLiteral("&Хаах"); }
inline QString ButtonChange() { return QStringLiteral("&Солих"); }
inline QString ButtonSave() { return QStringLiteral("&Хадгалах"); }
inline QString ButtonLogin() { return QStringLiteral("&Нэвтрэх"); }
inline QString ButtonSelect() { return QStringLiteral("&Сонгох"); }
inline QString ButtonNew() { return QStringLiteral("&Шинэ"); }
inline QString ButtonEdit() { return QStringLiteral("&Засварлах"); }
inline QString ButtonCalculate() { return QStringLiteral("&Бодох"); }

} // namespace lumir::texts
