/*
 * Turns a message number into its caption, text and error flag through one switch over the five
 * numbers that have messages of their own.
 */
#include "AppMessages.h"

namespace lumir {

AppMessageText AppMessage(int Code)
{
    switch (Code) {
    case 100: return {QStringLiteral("Алдаа"), QStringLiteral("Тайлангийн хуудас нээнэ үү!"), true};
    case 130: return {QStringLiteral("Анхаар"), QStringLiteral("Хэрэглэгч тайлан оруулах эрхгүй!"), true};
    case 200: return {QStringLiteral("Шалгах"), QStringLiteral("Алдаагүй оруулсан байна."), false};
    case 230: return {QStringLiteral("Шалгах"), QStringLiteral("Хүснэгтийн алдааг шалгах боломжгүй."), false};
    case 330: return {QStringLiteral("Импортлох"), QStringLiteral("Импорт хийхгүй!"), true};
    // Every other number, 0 included, lands here and gets the not-logged-in warning.
    default: return {QStringLiteral("Анхаар"), QStringLiteral("Хэрэглэгч нэвтрээгүй байна!"), true};
    }
}

} // namespace lumir
