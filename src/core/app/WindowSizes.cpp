#include "WindowSizes.h"

#include "foundation/NolSettings.h"

namespace lumir {

namespace {
const QString Section = QStringLiteral("Windows");

// The store reads and writes in its current section; the others' choice is put back afterwards.
class InSection {
public:
    explicit InSection(TSarvikOption &Store) : m_store(Store), m_before(Store.Session()) { Store.SetSession(Section); }
    ~InSection() { m_store.SetSession(m_before); }
    InSection(const InSection &) = delete;
    InSection &operator=(const InSection &) = delete;

private:
    TSarvikOption &m_store;
    QString m_before;
};
} // namespace

QByteArray ReadWindowSize(TSarvikOption &Store, const QString &Window)
{
    InSection in(Store);
    // Written as base64 text: the store keeps text, and a damaged entry simply reads as nothing useful.
    return QByteArray::fromBase64(Store.EventOptionReadString(Window).toLatin1());
}

void WriteWindowSize(TSarvikOption &Store, const QString &Window, const QByteArray &Value)
{
    InSection in(Store);
    Store.EventOptionWriteString(Window, QString::fromLatin1(Value.toBase64()));
}

} // namespace lumir
