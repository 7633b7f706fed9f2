// The signed pack file a unit carries to the aimag when it has no link. What matters: what is written is read
// back the same, empty cells staying empty; and whatever was done to the file after it was packed (a byte
// changed anywhere, a cut, another copy's key, another format version, a file too large) is refused with a
// sentence, never read as something else.
#include "pack/PackFile.h"
#include "remote/StoreJson.h"

#include "store/StoreError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <sodium.h>

namespace lumir {
namespace {

const QString Copy = QStringLiteral("copy_0123456789abcdef");

// Fills a Rows by Columns grid with 1-based indices and leaves every cell where r + c is divisible
// by 3 empty, so a round trip must keep gaps as well as values. For example, Grid(4, 3, 100) gives
// cell (1,1) = 100 + 10 + 1 + 0.25 = 111.25 and leaves (1,2), (2,1), (3,3) and (4,2) empty.
EntryGrid Grid(int Rows, int Columns, double Seed)
{
    EntryGrid g(Rows, Columns);
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c)
            if ((r + c) % 3 != 0) // some cells stay empty
                g.SetValue(r, c, Seed + r * 10 + c + 0.25);
    return g;
}

Pack SamplePack()
{
    Pack p;
    p.CopyId = Copy;
    p.Unit = QStringLiteral("0102");
    // A non-ASCII user name checks that text survives encoding and decoding unchanged.
    p.UserName = QStringLiteral("сум01");
    p.Year = 2026;
    // The time carries milliseconds and is in UTC, so the read-back comparison also checks
    // sub-second precision and the zone.
    p.Packed = QDateTime(QDate(2026, 12, 14), QTime(5, 30, 1, 250), Qt::UTC);
    ReportSend a;
    a.FormKey = 3;
    a.Values = Grid(4, 3, 100);
    // The two reports use bases 7 and 0, so a zero base must round-trip as well as a positive one.
    a.Base = 7;
    a.CopyId = Copy;
    a.CopyVersion = 2;
    ReportSend b;
    b.FormKey = 11;
    // A negative seed gives a single-row grid with values such as -3.5 + 10 + 1 + 0.25 = 7.75,
    // with cells (1,2) and (1,5) left empty.
    b.Values = Grid(1, 5, -3.5);
    b.Base = 0;
    b.CopyId = Copy;
    b.CopyVersion = 1;
    p.Reports = {a, b};
    return p;
}

// Compares shape first and stops if it differs; it then compares every cell by its 1-based index
// and reports the failing row and column.
void ExpectSameGrid(const EntryGrid &A, const EntryGrid &B)
{
    ASSERT_EQ(A.Rows(), B.Rows());
    ASSERT_EQ(A.Columns(), B.Columns());
    for (int r = 1; r <= A.Rows(); ++r)
        for (int c = 1; c <= A.Columns(); ++c)
            EXPECT_EQ(A.Cell(r, c), B.Cell(r, c)) << r << "," << c;
}

// Text that is not a JSON object yields an empty object, so the alterations below can be applied
// to any input.
QJsonObject OuterOf(const QByteArray &File)
{
    return QJsonDocument::fromJson(File).object();
}

QByteArray WithOuter(const QJsonObject &Outer)
{
    return QJsonDocument(Outer).toJson(QJsonDocument::Compact);
}

TEST(PackFile, ReadsBackWhatWasWritten)
{
    // The key sizes match libsodium's signing keys: a 32-byte public key and a 64-byte secret key.
    const PackKeys keys = NewPackKeys();
    ASSERT_EQ(keys.Public.size(), 32);
    ASSERT_EQ(keys.Secret.size(), 64);
    const Pack written = SamplePack();
    const QByteArray file = WritePack(written, keys.Secret);

    // The copy id can be read from the outer object without any key, before the signature is
    // checked.
    EXPECT_EQ(PackCopyId(file), Copy);
    QString why;
    const auto read = ReadPack(file, keys.Public, &why);
    // On failure the refusal sentence is printed, so a broken round trip shows why it was refused.
    ASSERT_TRUE(read) << why.toStdString();
    EXPECT_EQ(read->CopyId, written.CopyId);
    EXPECT_EQ(read->Unit, written.Unit);
    EXPECT_EQ(read->UserName, written.UserName);
    EXPECT_EQ(read->Year, written.Year);
    EXPECT_EQ(read->Packed, written.Packed);
    ASSERT_EQ(read->Reports.size(), written.Reports.size());
    for (std::size_t i = 0; i < written.Reports.size(); ++i) {
        EXPECT_EQ(read->Reports[i].FormKey, written.Reports[i].FormKey);
        EXPECT_EQ(read->Reports[i].Base, written.Reports[i].Base);
        EXPECT_EQ(read->Reports[i].CopyId, written.Reports[i].CopyId);
        EXPECT_EQ(read->Reports[i].CopyVersion, written.Reports[i].CopyVersion);
        ExpectSameGrid(read->Reports[i].Values, written.Reports[i].Values);
    }
}

TEST(PackFile, KeyPairsDiffer)
{
    const PackKeys a = NewPackKeys();
    const PackKeys b = NewPackKeys();
    EXPECT_NE(a.Public, b.Public);
    EXPECT_NE(a.Secret, b.Secret);
}

TEST(PackFile, CopyIdIsReadOnlyFromAPack)
{
    // The copy id is returned only when the format is "lumir-pack" and the copy passes
    // CopyIdValid. Bad JSON, another format, a too-short id or an id with a quote and spaces are
    // all refused.
    EXPECT_FALSE(PackCopyId(QByteArray("not json")));
    EXPECT_FALSE(PackCopyId(QByteArray(R"({"format":"other","copy":"copy_0123456789abcdef"})")));
    EXPECT_FALSE(PackCopyId(QByteArray(R"({"format":"lumir-pack","copy":"short"})")));
    EXPECT_FALSE(PackCopyId(QByteArray(R"({"format":"lumir-pack","copy":"copy_0123456789abcdef'; drop"})")));
    EXPECT_EQ(PackCopyId(QByteArray(R"({"format":"lumir-pack","copy":"copy_0123456789abcdef"})")), Copy);
}

TEST(PackFile, CopyIds)
{
    // Per these cases, ids from 16 to 64 characters are accepted. Length 15 or 65, a Cyrillic
    // letter or a space is refused.
    EXPECT_TRUE(CopyIdValid(QStringLiteral("abcdefghijklmnop")));
    EXPECT_TRUE(CopyIdValid(QString(64, QLatin1Char('a'))));
    EXPECT_FALSE(CopyIdValid(QString(65, QLatin1Char('a'))));
    EXPECT_FALSE(CopyIdValid(QStringLiteral("abcdefghijklmno")));
    EXPECT_FALSE(CopyIdValid(QStringLiteral("abcdefghijklmnoп")));
    EXPECT_FALSE(CopyIdValid(QStringLiteral("abcdefgh ijklmnop")));
}

TEST(PackFile, SecretKeyOfTheWrongSizeIsAProgramFault)
{
    // A 32-byte secret where 64 are expected throws rather than producing a file.
    EXPECT_THROW(WritePack(SamplePack(), QByteArray(32, 'x')), StoreError);
}

// A file altered in some way, and what the refusal must say.
struct Alteration {
    // Used as the generated test name, so it must be a valid identifier.
    const char *Name;
    // Receives the freshly written file and its keys, and returns the file to read. Through Key it
    // may replace the public key the reader will verify with.
    std::function<QByteArray(const QByteArray &File, const PackKeys &Keys, QByteArray *Key)> Alter;
    const char *Why; // a part of the sentence
};

// Inserting replaces an existing outer field or adds a new one; the signature is left as it was.
QByteArray ReplaceField(const QByteArray &File, const char *Field, const QJsonValue &Value)
{
    QJsonObject outer = OuterOf(File);
    outer.insert(QString::fromLatin1(Field), Value);
    return WithOuter(outer);
}

// The payload decoded, changed by Edit, encoded again: the signature no longer matches.
QByteArray EditPayload(const QByteArray &File, const std::function<void(QByteArray &)> &Edit)
{
    QJsonObject outer = OuterOf(File);
    QByteArray payload = QByteArray::fromBase64(outer.value(QStringLiteral("payload")).toString().toLatin1());
    Edit(payload);
    outer.insert(QStringLiteral("payload"), QString::fromLatin1(payload.toBase64()));
    return WithOuter(outer);
}

const Alteration Alterations[] = {
    {"ValueChangedInside",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         return EditPayload(F, [](QByteArray &P) {
             // "111.25" is cell (1,1) of the first report. Turning its first digit into 9 keeps
             // the JSON valid, so only the signature can reveal the change.
             const qsizetype at = P.indexOf("111.25");
             ASSERT_GE(at, 0);
             P[at] = '9';
         });
     },
     "гарын үсэг таарахгүй"},
    {"OneByteOfTheFileFlipped",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         QByteArray out = F;
         // An offset of 40 past the start of the "payload" key lands inside its base64 value.
         // Swapping between 'A' and 'B' always changes the byte and keeps it a base64 character.
         const qsizetype at = out.indexOf("\"payload\"") + 40;
         out[at] = out[at] == 'A' ? 'B' : 'A';
         return out;
     },
     "гарын үсэг таарахгүй"},
    {"SignatureFlipped",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         QByteArray sig = QByteArray::fromBase64(OuterOf(F).value(QStringLiteral("signature")).toString().toLatin1());
         // One bit of the sixth signature byte is flipped, while the signature keeps its length
         // and encoding.
         sig[5] = char(sig[5] ^ 1);
         return ReplaceField(F, "signature", QString::fromLatin1(sig.toBase64()));
     },
     "гарын үсэг таарахгүй"},
    {"AnotherCopysKey",
     [](const QByteArray &F, const PackKeys &, QByteArray *Key) {
         *Key = NewPackKeys().Public;
         // The file is returned untouched; only the verifying key differs.
         return F;
     },
     "гарын үсэг таарахгүй"},
    {"SignedByAnotherKey",
     [](const QByteArray &, const PackKeys &, QByteArray *) { return WritePack(SamplePack(), NewPackKeys().Secret); },
     "гарын үсэг таарахгүй"},
    {"KeyOfTheWrongSize",
     [](const QByteArray &F, const PackKeys &, QByteArray *Key) {
         *Key = Key->left(31);
         // A 31-byte key must be refused with the same sentence as a wrong key, not thrown.
         return F;
     },
     "гарын үсэг таарахгүй"},
    {"Truncated", [](const QByteArray &F, const PackKeys &, QByteArray *) { return F.left(F.size() / 2); }, "багц биш"},
    {"CutInsideThePayload",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         const QString payload = OuterOf(F).value(QStringLiteral("payload")).toString();
         // Dropping the last 7 base64 characters still leaves text that the reader treats as a
         // signature mismatch.
         return ReplaceField(F, "payload", payload.left(payload.size() - 7));
     },
     "гарын үсэг таарахгүй"},
    {"Empty", [](const QByteArray &, const PackKeys &, QByteArray *) { return QByteArray(); }, "багц биш"},
    {"AnotherFormat",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         return ReplaceField(F, "format", QStringLiteral("lumir-packs"));
     },
     "багц биш"},
    {"AnotherVersion",
     [](const QByteArray &F, const PackKeys &, QByteArray *) { return ReplaceField(F, "version", 2); }, "хувилбар 2"},
    {"VersionAsText",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         return ReplaceField(F, "version", QStringLiteral("1"));
     },
     "хувилбар"},
    {"AnExtraField",
     [](const QByteArray &F, const PackKeys &, QByteArray *) { return ReplaceField(F, "note", QStringLiteral("x")); },
     "илүү талбар"},
    {"OuterCopyRenamed",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         return ReplaceField(F, "copy", QStringLiteral("other_0123456789abcdef"));
     },
     "өөр хуулбарынх"},
    {"PayloadNotBase64",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         return ReplaceField(F, "payload", QStringLiteral("@@@@"));
     },
     "гэмтсэн"},
    {"Huge",
     [](const QByteArray &F, const PackKeys &, QByteArray *) {
         QByteArray out = F;
         // Appending MaxPackBytes spaces pushes the size over the limit, so the file must be
         // refused for its size even though it parses.
         out.append(QByteArray(MaxPackBytes, ' ')); // still valid JSON: trailing white space
         return out;
     },
     "хэт том"},
};

// The parameterized test is run once per entry of Alterations.
class PackAltered : public testing::TestWithParam<Alteration> {};

TEST_P(PackAltered, IsRefusedWithASentence)
{
    const PackKeys keys = NewPackKeys();
    const QByteArray file = WritePack(SamplePack(), keys.Secret);
    QByteArray key = keys.Public;
    const QByteArray altered = GetParam().Alter(file, keys, &key);
    // Guards against a vacuous pass: the file or the key must differ, or the refusal would test
    // nothing.
    ASSERT_TRUE(altered != file || key != keys.Public) << "the alteration changed nothing";
    QString why;
    const auto read = ReadPack(altered, key, &why);
    EXPECT_FALSE(read);
    // Only a part of the sentence is required, so the wording around it may change.
    EXPECT_TRUE(why.contains(QString::fromUtf8(GetParam().Why))) << why.toStdString();
}

// Each instance is named after its Alteration's Name.
INSTANTIATE_TEST_SUITE_P(Files, PackAltered, testing::ValuesIn(Alterations),
                         [](const testing::TestParamInfo<Alteration> &Info) { return std::string(Info.param.Name); });

// A payload the right key signed but that is malformed inside (a faulty or newer packer) is still refused,
// with the field named.
TEST(PackFile, SignedButMalformedInsideIsRefused)
{
    const PackKeys keys = NewPackKeys();
    const QByteArray file = WritePack(SamplePack(), keys.Secret);
    const QJsonObject payload =
        QJsonDocument::fromJson(
            QByteArray::fromBase64(OuterOf(file).value(QStringLiteral("payload")).toString().toLatin1()))
            .object();
    ASSERT_FALSE(payload.isEmpty());
    // Re-signs an arbitrary payload with the right secret key as a libsodium detached signature.
    // It keeps the other outer fields of the original file, so only the payload's contents can
    // cause a refusal.
    const auto signedWith = [&](const QByteArray &Payload) {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(Payload.constData()),
                             static_cast<unsigned long long>(Payload.size()),
                             reinterpret_cast<const unsigned char *>(keys.Secret.constData()));
        QJsonObject outer = OuterOf(file);
        outer.insert(QStringLiteral("payload"), QString::fromLatin1(Payload.toBase64()));
        outer.insert(QStringLiteral("signature"), QString::fromLatin1(sig.toBase64()));
        return WithOuter(outer);
    };
    // Returns a compact payload in which only report 0 has been changed by Edit. The shared
    // payload copy stays unmodified for the other cases.
    const auto firstReport = [&](const std::function<void(QJsonObject &)> &Edit) {
        QJsonObject p = payload;
        QJsonArray reports = p.value(QStringLiteral("reports")).toArray();
        QJsonObject r = reports.at(0).toObject();
        Edit(r);
        reports.replace(0, r);
        p.insert(QStringLiteral("reports"), reports);
        return QJsonDocument(p).toJson(QJsonDocument::Compact);
    };
    struct Case {
        const char *Name;
        QByteArray Payload;
        const char *Why;
    };
    QJsonObject noYear = payload;
    noYear.remove(QStringLiteral("year"));
    const Case cases[] = {
        {"not JSON", QByteArray("{\"copy\":"), "JSON объект биш"},
        {"no year", QJsonDocument(noYear).toJson(), "«year»"},
        {"a report of another copy",
         firstReport([](QJsonObject &R) { R.insert(QStringLiteral("copyId"), QStringLiteral("other_0123456789abc")); }),
         "өөр хуулбарынх"},
        {"a negative base", firstReport([](QJsonObject &R) { R.insert(QStringLiteral("base"), -1); }),
         "«reports[0].base»"},
        {"a grid whose rows do not match", firstReport([](QJsonObject &R) {
             QJsonObject v = R.value(QStringLiteral("values")).toObject();
             // A row count of 9 contradicts the 4 rows the cells actually hold.
             v.insert(QStringLiteral("rows"), 9);
             R.insert(QStringLiteral("values"), v);
         }),
         "reports[0].values"},
        {"a value beyond the bound", firstReport([](QJsonObject &R) {
             QJsonObject v = R.value(QStringLiteral("values")).toObject();
             QJsonArray cells = v.value(QStringLiteral("cells")).toArray();
             QJsonArray row = cells.at(0).toArray();
             // 1e300 is a finite double, so it tests the reader's value bound, not JSON parsing.
             row.replace(0, 1e300);
             cells.replace(0, row);
             v.insert(QStringLiteral("cells"), cells);
             R.insert(QStringLiteral("values"), v);
         }),
         "хэт их"},
        {"an unknown field", firstReport([](QJsonObject &R) { R.insert(QStringLiteral("extra"), 1); }), "extra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QString why;
        EXPECT_FALSE(ReadPack(signedWith(c.Payload), keys.Public, &why));
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.Why))) << why.toStdString();
    }
    // ... and the unchanged payload signed the same way reads: the cases fail for what they change.
    QString why;
    // A control case: re-signing the unchanged payload must read, so each case above fails only
    // for its own change.
    EXPECT_TRUE(ReadPack(signedWith(QJsonDocument(payload).toJson(QJsonDocument::Compact)), keys.Public, &why))
        << why.toStdString();
}

} // namespace
} // namespace lumir
