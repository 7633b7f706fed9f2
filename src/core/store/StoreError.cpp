/*
 * Gives each kind of store error its fallback Mongolian sentence and picks the sentence a user
 * sees for a given error, preferring the error's own message.
 */
#include "StoreError.h"

namespace lumir {

QString StoreErrorKindText(StoreErrorKind Kind)
{
    switch (Kind) {
    case StoreErrorKind::Refused: return QStringLiteral("Энэ үйлдлийг хийх эрхгүй байна.");
    case StoreErrorKind::NotFound: return QStringLiteral("Хүссэн зүйл олдсонгүй.");
    case StoreErrorKind::Locked: return QStringLiteral("Тайлан баталгаажсан тул өөрчлөх боломжгүй.");
    case StoreErrorKind::Conflict:
        return QStringLiteral("Өөр хэрэглэгч зэрэг өөрчилж байсан тул хийж чадсангүй; дахин оролдоно уу.");
    case StoreErrorKind::Unavailable: return QStringLiteral("Өгөгдлийн сантай холбогдоогүй байна.");
    case StoreErrorKind::Server: return QStringLiteral("Сервер хүсэлтийг биелүүлсэнгүй.");
    case StoreErrorKind::ProgramFault: return QStringLiteral("Программын алдаа гарлаа.");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // caller then gets an empty sentence.
    return QString();
}

QString StoreErrorText(const StoreError &Error)
{
    return Error.Message().isEmpty() ? StoreErrorKindText(Error.Kind()) : Error.Message();
}

} // namespace lumir
