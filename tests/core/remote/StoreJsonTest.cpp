// The JSON of the seam's values: what a writer gives, the reader gives back unchanged (field by field, with
// the texts, the empty cells, the times and their kind of clock), and the reader refuses, with a reason that names the
// field, whatever a hostile or broken peer may send instead: wrong types, fractions and out-of-range numbers
// where whole ones are due, values beyond the bound of a cell, grids and lists beyond the limits, fields the
// value does not have, missing fields, unknown names of an enum, bodies that are not JSON objects; and for the
// unit's copy negative and huge versions, copy ids and signing keys of the wrong shape, grids that are not their
// form's, a conflict's cells beyond a grid and results that contradict themselves.
#include "remote/StoreJson.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

// Wraps the value under the key "v", turns the object into bytes and parses them back, so the
// reader sees exactly what a peer would send. The JsonPlace names that root "v", which is why
// every refusal path in this file begins with "v". Unless a test passes its own limits, the
// default JsonLimits apply.
template <typename T> T RoundTrip(const T &Value, const JsonLimits &Limits = {})
{
    // Through the bytes, as the wire carries them.
    const QJsonObject written{{QStringLiteral("v"), ToJson(Value)}};
    const QJsonObject read = ParseJsonObject(JsonBytes(written));
    // FromJson throws JsonRefusal on a body it refuses, as the parameterised suite below shows, so
    // a round trip that returns at all has passed every check of the reader.
    return FromJson<T>(read.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), Limits});
}

// Flattens a grid into comparable text: "RxC " and then every cell row by row, left to right, with
// "-" for an empty cell and 17 significant digits otherwise, enough to tell any two distinct
// doubles apart. For a 1x2 grid holding 1 and an empty cell it gives "1x2 1 -".
QString GridText(const EntryGrid &G)
{
    QStringList out;
    // Cells are addressed from 1 in both directions, as SetValue and IsEmpty take them.
    for (int r = 1; r <= G.Rows(); ++r)
        for (int c = 1; c <= G.Columns(); ++c)
            out << (G.IsEmpty(r, c) ? QStringLiteral("-") : QString::number(G.Value(r, c), 'g', 17));
    return QStringLiteral("%1x%2 ").arg(G.Rows()).arg(G.Columns()) + out.join(QLatin1Char(' '));
}

TEST(StoreJson, ReportsGridsAndOutcomesComeBackUnchanged)
{
    StoredReport r;
    r.Info.SetKey(12);
    r.Info.SetTitle(QStringLiteral("Эмнэлгийн ор, \"хэвтэн\" эмчлүүлэгч"));
    r.Info.SetRow(3);
    r.Info.SetColumn(2);
    r.Values = EntryGrid(3, 2);
    // 0.1 + 0.2 is not 0.3 as a double, so a writer that rounds before the 17th digit would change
    // this cell and GridText would show the difference.
    r.Values.SetValue(1, 1, 0.1 + 0.2); // needs every digit
    // -1e16 must read back, while 1e17 and -2e16 are refused below, so the bound on a cell lies
    // between them.
    r.Values.SetValue(1, 2, -1e16);
    // An explicit 0 must stay a filled cell, distinct from the cells never set, such as (2,2),
    // which GridText prints as "-".
    r.Values.SetValue(2, 1, 0);
    r.Values.SetValue(3, 2, 123456789012.25);
    // The empty title in the middle must keep its place, so the list comes back with three
    // entries, not two.
    r.RowTitles = {QStringLiteral("1-р мөр"), QString(), QStringLiteral("Бүгд")};
    r.ColumnTitles = {QStringLiteral("А"), QStringLiteral("Б")};
    r.ColumnFormulas = {{2, QStringLiteral("1+1")}};
    // A formula whose text is empty is still an entry of its own: two row formulas must come back.
    r.RowFormulas = {{1, QStringLiteral("2+3")}, {3, QString()}};
    // Passing JsonLimits{} is the same as taking the default argument.
    const StoredReport back = RoundTrip(r, JsonLimits{});
    EXPECT_EQ(back.Info.Key(), 12);
    EXPECT_EQ(back.Info.Title(), r.Info.Title());
    EXPECT_EQ(back.Info.Row(), 3);
    EXPECT_EQ(back.Info.Column(), 2);
    EXPECT_EQ(GridText(back.Values), GridText(r.Values));
    EXPECT_EQ(back.RowTitles, r.RowTitles);
    EXPECT_EQ(back.ColumnTitles, r.ColumnTitles);
    ASSERT_EQ(back.RowFormulas.size(), 2u);
    EXPECT_EQ(back.RowFormulas[0].Number, 1);
    EXPECT_EQ(back.RowFormulas[0].Formula, QStringLiteral("2+3"));
    ASSERT_EQ(back.ColumnFormulas.size(), 1u);
    EXPECT_EQ(back.ColumnFormulas[0].Number, 2);

    // Correct is left as constructed here, and the test expects it to read back false.
    SaveOutcome o;
    o.Lines = {QStringLiteral("3-р мөр: алдаа")};
    EntryCheckFailure f;
    f.Why = EntryCheckFailure::Reason::Arithmetic;
    f.Kind = FormulaOf::Row;
    f.Title = 4;
    f.Row = 5;
    f.Column = 6;
    f.Formula = QStringLiteral("1/0");
    f.Message = QStringLiteral("Тэгд хуваасан");
    o.CheckFailure = f;
    const SaveOutcome ob = RoundTrip(o);
    EXPECT_FALSE(ob.Correct);
    EXPECT_EQ(ob.Lines, o.Lines);
    ASSERT_TRUE(ob.CheckFailure.has_value());
    EXPECT_EQ(ob.CheckFailure->Why, f.Why);
    EXPECT_EQ(ob.CheckFailure->Kind, f.Kind);
    EXPECT_EQ(ob.CheckFailure->Title, 4);
    EXPECT_EQ(ob.CheckFailure->Row, 5);
    EXPECT_EQ(ob.CheckFailure->Column, 6);
    EXPECT_EQ(ob.CheckFailure->Message, f.Message);
    // An outcome without a failure writes it as null, as the CHECK body below does, and it must
    // read back with no failure rather than an empty one.
    EXPECT_FALSE(RoundTrip(SaveOutcome{true, {}, std::nullopt}).CheckFailure.has_value());
}

TEST(StoreJson, TimesKeepTheirInstantAndSpec)
{
    // The same wall time on three kinds of clock: UTC, local time and a fixed offset of +8 hours.
    const QDateTime utc(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    const QDateTime local(QDate(2021, 3, 4), QTime(5, 6, 7, 890));
    const QDateTime offset(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::OffsetFromUTC, 8 * 3600);
    for (const QDateTime &t : {utc, local, offset}) {
        ReportLock l;
        l.When = t;
        const QDateTime back = RoundTrip(l).When;
        // QDateTime equality compares only the instant, so on its own it would let the kind of
        // clock be lost.
        EXPECT_EQ(back, t);
        // The ISO text also carries the clock: "Z" for UTC, no suffix for local time and "+08:00"
        // for the offset. Matching it proves the spec came back, not just the instant.
        EXPECT_EQ(back.toString(Qt::ISODateWithMs), t.toString(Qt::ISODateWithMs));
    }
    // A lock with no time writes it as null, as in the LOCK body below, and reads back as an
    // invalid QDateTime.
    EXPECT_FALSE(RoundTrip(ReportLock{}).When.isValid());
}

TEST(StoreJson, ChangesUsersAndNamesComeBackUnchanged)
{
    UserChange c;
    c.What = UserChange::Kind::ResetPassword;
    c.Name = QStringLiteral("enkh.elit");
    c.Password = QStringLiteral("Түр-нууц-77");
    c.Added.Key = QStringLiteral("61049899001");
    c.Added.Aimag = 61;
    c.Added.FirstAdministrator = true;
    c.Edited.Disabled = true;
    // Permission -1 is read back, unlike the fields refused below when they are negative.
    c.Edited.Permission = -1;
    const UserChange cb = RoundTrip(c);
    EXPECT_EQ(cb.What, c.What);
    EXPECT_EQ(cb.Name, c.Name);
    EXPECT_EQ(cb.Password, c.Password);
    EXPECT_EQ(cb.Added.Key, c.Added.Key);
    EXPECT_EQ(cb.Added.Aimag, 61);
    EXPECT_TRUE(cb.Added.FirstAdministrator);
    EXPECT_TRUE(cb.Edited.Disabled);
    EXPECT_EQ(cb.Edited.Permission, -1);

    // Aggregate order matters here: the test reads 45 and 60 back as ToAimag and ToSoum and the
    // inner braces as Area, whose last field, Numbered, is false.
    RegionChange g{
        RegionChange::Kind::MoveSoum, 61, 3, 45, 60, QStringLiteral("Сум"), {61, 2, QStringLiteral("Бүс"), 0, false}};
    const RegionChange gb = RoundTrip(g);
    EXPECT_EQ(gb.What, g.What);
    EXPECT_EQ(gb.ToAimag, 45);
    EXPECT_EQ(gb.ToSoum, 60);
    EXPECT_EQ(gb.Area.Name, QStringLiteral("Бүс"));
    EXPECT_FALSE(gb.Area.Numbered);

    AuditNames n;
    // Both maps are keyed by an id text and compared whole, so any lost or added entry fails.
    n.People.insert(QStringLiteral("61000000001"), QStringLiteral("Бат"));
    n.Units.insert(QStringLiteral("61040101001"), QStringLiteral("Эмнэлэг"));
    const AuditNames nb = RoundTrip(n);
    EXPECT_EQ(nb.People, n.People);
    EXPECT_EQ(nb.Units, n.Units);

    FormDefinition form;
    form.Key = 7;
    form.Year = 2021;
    form.Name = QStringLiteral("Маягт");
    // Resize gives RowTitles two entries, and the second one is filled with a text and a formula.
    form.Resize(2, 1);
    form.RowTitles[1] = {QStringLiteral("Үүнээс"), QStringLiteral("1")};
    const FormDefinition fb = RoundTrip(form);
    EXPECT_EQ(fb.Key, 7);
    EXPECT_EQ(fb.Rows, 2);
    EXPECT_EQ(fb.Columns, 1);
    ASSERT_EQ(fb.RowTitles.size(), 2u);
    EXPECT_EQ(fb.RowTitles[1].Formula, QStringLiteral("1"));
}

// What a pull takes home and what a copy sends comes back field by field: the empty cells, the grids that are
// none, the versions, the key's bytes, the conflict's cells and choice.
TEST(StoreJson, TheCopysValuesComeBackUnchanged)
{
    // This form is resized to 2x3 and matches the grids of the report stored for it. The heading
    // below is never resized, so it reads back with 0 rows.
    FormDefinition form;
    form.Key = 3;
    form.Year = 2021;
    form.Name = QStringLiteral("Ор, хэвтэн эмчлүүлэгч");
    form.Resize(2, 3);
    FormDefinition heading;
    heading.Key = 4;
    heading.Year = 2021;
    heading.Name = QStringLiteral("Бүлэг");

    UnitCopy copy;
    copy.Year = 2021;
    copy.User.Key = QStringLiteral("61040101001");
    copy.User.Name = QStringLiteral("enkh.elit");
    copy.User.OrgKey = 7;
    copy.Forms = {form, heading};
    CopyReport stored;
    stored.Form.Info.SetKey(3);
    stored.Form.Info.SetRow(2);
    stored.Form.Info.SetColumn(3);
    stored.Form.Valid = 2;
    stored.Form.Confirmed = true;
    stored.Lock.Locked = true;
    stored.Lock.By = QStringLiteral("61000000001");
    stored.Lock.When = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 8), Qt::UTC);
    // 2147483647 is INT_MAX, the largest version accepted. 2147483648 is refused below as a base.
    stored.Version = 2147483647;
    stored.Values = EntryGrid(2, 3);
    stored.Values->SetValue(1, 1, 0.1 + 0.2);
    stored.Values->SetValue(2, 3, -7);
    stored.RowTitles = {QStringLiteral("Бүгд"), QString()};
    // The last year's grid is optional and also has to be the form's 2x3 size, or the reader
    // refuses it (CopyLastYearNotTheFormsSize).
    stored.LastYear = EntryGrid(2, 3);
    stored.LastYear->SetValue(2, 2, 5);
    CopyReport never; // of the heading: never stored, no last year
    never.Form.Info.SetKey(4);
    copy.Reports = {stored, never};
    // An id of Latin letters, digits, "_" and "-" is read back. Ids with a space, with Cyrillic
    // letters or of five letters are refused below.
    copy.CopyId = QStringLiteral("copy_0123456789-AB");
    copy.Taken = QDateTime(QDate(2021, 6, 1), QTime(9, 0), Qt::UTC);
    const UnitCopy back = RoundTrip(copy);
    EXPECT_EQ(back.Year, 2021);
    EXPECT_EQ(back.User.Key, copy.User.Key);
    EXPECT_EQ(back.User.OrgKey, 7);
    ASSERT_EQ(back.Forms.size(), 2u);
    EXPECT_EQ(back.Forms[0].Name, form.Name);
    EXPECT_EQ(back.Forms[1].Rows, 0);
    ASSERT_EQ(back.Reports.size(), 2u);
    EXPECT_EQ(back.Reports[0].Form.Valid, 2);
    EXPECT_TRUE(back.Reports[0].Form.Confirmed);
    EXPECT_EQ(back.Reports[0].Lock.By, stored.Lock.By);
    EXPECT_EQ(back.Reports[0].Lock.When, stored.Lock.When);
    EXPECT_EQ(back.Reports[0].Version, 2147483647);
    ASSERT_TRUE(back.Reports[0].Values && back.Reports[0].LastYear);
    EXPECT_EQ(GridText(*back.Reports[0].Values), GridText(*stored.Values));
    EXPECT_EQ(GridText(*back.Reports[0].LastYear), GridText(*stored.LastYear));
    EXPECT_EQ(back.Reports[0].RowTitles, stored.RowTitles);
    EXPECT_EQ(back.Reports[1].Version, 0);
    EXPECT_FALSE(back.Reports[1].Values.has_value());
    EXPECT_FALSE(back.Reports[1].LastYear.has_value());
    EXPECT_EQ(back.CopyId, copy.CopyId);
    EXPECT_EQ(back.Taken, copy.Taken);

    // The id is 16 characters, shorter than the copy ids above, and the key starts as 32 zero
    // bytes.
    CopyRegistration registration{QStringLiteral("0123456789abcdef"), QByteArray(32, '\0')};
    for (int i = 0; i < 32; ++i)
        registration.PublicKey[i] = char(255 - i * 7);
    const CopyRegistration rb = RoundTrip(registration);
    EXPECT_EQ(rb.CopyId, registration.CopyId);
    EXPECT_EQ(rb.PublicKey, registration.PublicKey);

    ReportSend send;
    send.FormKey = 3;
    send.Values = EntryGrid(2, 3);
    // 1e16 is the positive mirror of the -1e16 above and must pass as a send's cell too.
    send.Values.SetValue(1, 2, 1e16);
    // A base of 0 is accepted and -1 is refused, so 0 stands for a send with no earlier version.
    send.Base = 0;
    send.CopyId = copy.CopyId;
    send.CopyVersion = 9;
    const ReportSend sb = RoundTrip(send);
    EXPECT_EQ(sb.FormKey, 3);
    EXPECT_EQ(GridText(sb.Values), GridText(send.Values));
    EXPECT_EQ(sb.Base, 0);
    EXPECT_EQ(sb.CopyId, send.CopyId);
    EXPECT_EQ(sb.CopyVersion, 9);

    SendResult conflict;
    conflict.FormKey = 3;
    conflict.Title = form.Name;
    conflict.State = SendState::Conflict;
    conflict.Version = 5;
    conflict.Why = QStringLiteral("2 нүд ялгаатай");
    // A conflict must carry a nonzero key. The same result with key 0 is refused below
    // (ResultConflictWithoutKey).
    conflict.ConflictKey = 11;
    conflict.Server = EntryGrid(2, 3);
    conflict.Server->SetValue(2, 1, 4.5);
    const SendResult cb = RoundTrip(conflict);
    EXPECT_EQ(cb.State, SendState::Conflict);
    EXPECT_EQ(cb.Version, 5);
    EXPECT_EQ(cb.Why, conflict.Why);
    EXPECT_EQ(cb.ConflictKey, 11);
    ASSERT_TRUE(cb.Server.has_value());
    EXPECT_EQ(GridText(*cb.Server), GridText(*conflict.Server));
    SendResult sent;
    // A sent result keeps ConflictKey at 0 and has no server grid. A sent result with key 4 is
    // refused below.
    sent.FormKey = 3;
    sent.State = SendState::Sent;
    sent.AlreadyStored = true;
    sent.Check.Correct = true;
    const SendResult sentBack = RoundTrip(sent);
    EXPECT_EQ(sentBack.State, SendState::Sent);
    EXPECT_TRUE(sentBack.AlreadyStored);
    EXPECT_TRUE(sentBack.Check.Correct);
    EXPECT_FALSE(sentBack.Server.has_value());
    SendResult refused;
    // State is left as constructed and must read back as Refused, with its reason text.
    refused.FormKey = 3;
    refused.Why = QStringLiteral("Тайланг баталгаажуулсан");
    const SendResult refusedBack = RoundTrip(refused);
    EXPECT_EQ(refusedBack.State, SendState::Refused);
    EXPECT_EQ(refusedBack.Why, refused.Why);

    ConflictRecord record;
    record.Key = 11;
    record.Unit = copy.User.Key;
    record.UnitName = QStringLiteral("Эрүүл мэндийн төв");
    record.FormKey = 3;
    record.Year = 2021;
    record.Base = 2;
    record.ServerVersion = 5;
    record.When = copy.Taken;
    record.SentBy = QStringLiteral("61000000002");
    // "pack" is an accepted origin, as is "push" below; "mail" is refused.
    record.Origin = QStringLiteral("pack");
    // Each cell is row, column, the server's value and the unit's value, and either value may be
    // absent: the reads below check that order.
    record.Cells = {{1, 1, std::nullopt, 2.5}, {2, 3, -1, std::nullopt}};
    record.Choice = ConflictChoice::Server;
    record.Chosen = copy.Taken.addSecs(60);
    record.ChosenBy = copy.User.Key;
    const ConflictRecord rec = RoundTrip(record);
    EXPECT_EQ(rec.Key, 11);
    EXPECT_EQ(rec.UnitName, record.UnitName);
    EXPECT_EQ(rec.Base, 2);
    EXPECT_EQ(rec.ServerVersion, 5);
    EXPECT_EQ(rec.Origin, record.Origin);
    ASSERT_EQ(rec.Cells.size(), 2u);
    EXPECT_FALSE(rec.Cells[0].Server.has_value());
    EXPECT_EQ(rec.Cells[0].Unit, 2.5);
    EXPECT_EQ(rec.Cells[1].Row, 2);
    EXPECT_EQ(rec.Cells[1].Column, 3);
    EXPECT_EQ(rec.Cells[1].Server, -1);
    EXPECT_FALSE(rec.Cells[1].Unit.has_value());
    EXPECT_EQ(rec.Choice, ConflictChoice::Server);
    EXPECT_EQ(rec.Chosen, record.Chosen);
    EXPECT_EQ(rec.ChosenBy, record.ChosenBy);

    // Both flags are false, so a reader that filled them with true by default would fail here.
    const ConflictQuery query = RoundTrip(ConflictQuery{7, QStringLiteral("61040101001"), false, false});
    EXPECT_EQ(query.Form, 7);
    EXPECT_EQ(query.Unit, QStringLiteral("61040101001"));
    EXPECT_FALSE(query.OpenOnly);
    EXPECT_FALSE(query.Cells);

    StoredReport report;
    report.Version = 42;
    // Only the version is set; the rest of the default report must still be written and read
    // without a refusal.
    EXPECT_EQ(RoundTrip(report).Version, 42);
}

// One body a reader must refuse, the reader, and a piece of the reason it must give (the field's path).
struct Refused {
    const char *label;
    const char *json;
    // The reader discards what it reads: only whether it throws, and why, matters.
    std::function<void(const QJsonValue &, const JsonPlace &)> read;
    const char *reasonHas;
};

template <typename T> std::function<void(const QJsonValue &, const JsonPlace &)> Reader()
{
    // FromJson's result is dropped, so one std::function type serves every value type in the
    // table.
    return [](const QJsonValue &V, const JsonPlace &P) { FromJson<T>(V, P); };
}

// Bodies of the copy's values, each valid but for the parts a case names.
#define GRID_1x2 "{\"rows\":1,\"columns\":2,\"cells\":[[1,null]]}"
// The arguments are pasted in as raw JSON text, so a string value must bring its own quotes, as in
// "\"copy_0123456789ab\"".
#define SEND(base, copyVersion, copyId, values)                                                                        \
    "{\"v\":{\"formKey\":1,\"values\":" values ",\"base\":" base ",\"copyId\":" copyId ",\"copyVersion\":" copyVersion \
    "}}"
#define KEY(key) "{\"v\":{\"copyId\":\"copy_0123456789ab\",\"publicKey\":" key "}}"
#define CHECK "{\"correct\":true,\"lines\":[],\"checkFailure\":null}"
// A send result in which only the state and the conflict key vary. The nested check is the valid
// CHECK body.
#define RESULT(state, conflictKey)                                                                                     \
    "{\"v\":{\"formKey\":1,\"title\":\"\",\"state\":" state ",\"version\":1,\"alreadyStored\":false,\"check\":" CHECK  \
    ",\"why\":\"\",\"conflictKey\":" conflictKey ",\"server\":null}}"
// A conflict record in which only the origin, the cell list and the choice vary. Its times are
// null.
#define CONFLICT(origin, cells, choice)                                                                                \
    "{\"v\":{\"key\":1,\"unit\":\"61040101001\",\"unitName\":\"\",\"formKey\":1,\"year\":2021,\"formTitle\":\"\","     \
    "\"base\":0,\"serverVersion\":1,\"when\":null,\"sentBy\":\"\",\"origin\":" origin ",\"cells\":" cells              \
    ",\"choice\":" choice ",\"chosen\":null,\"chosenBy\":\"\"}}"
// A 1x2 form header under the given key; COPYREPORT's grids must match its size.
#define UNITFORM_OF(key)                                                                                               \
    "{\"info\":{\"key\":" key ",\"title\":\"\",\"rows\":1,\"columns\":2},\"valid\":0,\"confirmed\":false}"
#define UNITFORM UNITFORM_OF("1")
#define LOCK "{\"locked\":false,\"by\":\"\",\"byName\":\"\",\"when\":null,\"statusStored\":false}"
// A report of a pull whose two grids are pasted in. Each has to be null or exactly 1x2 to match
// UNITFORM_OF.
#define COPYREPORT_BODY(key, values, lastYear)                                                                         \
    "{\"form\":" UNITFORM_OF(key) ",\"lock\":" LOCK ",\"version\":0,\"values\":" values ",\"rowTitles\":[],"           \
                                  "\"lastYear\":" lastYear "}"
#define COPYREPORT(values, lastYear) "{\"v\":" COPYREPORT_BODY("1", values, lastYear) "}"
// A report with no grids for the given form key, used to test that the reports follow the forms in
// order.
#define COPYREPORT_OF(key) COPYREPORT_BODY(key, "null", "null")
// Form 1 at 1x2, with two column titles and one row title, the counts its size requires.
#define FORM1                                                                                                          \
    "{\"key\":1,\"year\":2021,\"group\":1,\"name\":\"x\",\"rows\":1,\"columns\":2,\"columnTitles\":[{\"text\":\"\","   \
    "\"formula\":\"\"},{\"text\":\"\",\"formula\":\"\"}],\"rowTitles\":[{\"text\":\"\",\"formula\":\"\"}]}"
#define USER                                                                                                           \
    "{\"key\":\"61040101001\",\"name\":\"u\",\"fullName\":\"\",\"unit\":\"\",\"owner\":\"\",\"permission\":0,"         \
    "\"orgKey\":1,\"aimag\":61,\"soum\":4,\"orgType\":1,\"unitNumber\":1,\"level\":4,\"disabled\":false,"              \
    "\"mustChange\":false}"
// A unit's copy of 2021 in which only the lists of forms and reports vary.
#define UNITCOPY(forms, reports)                                                                                       \
    "{\"v\":{\"year\":2021,\"user\":" USER ",\"forms\":" forms ",\"reports\":" reports                                 \
    ",\"copyId\":\"copy_0123456789ab\",\"taken\":null}}"

class StoreJsonRefuses : public testing::TestWithParam<Refused> {};

TEST_P(StoreJsonRefuses, WithAReasonNamingTheField)
{
    const Refused &c = GetParam();
    // The limits are lowered so that small bodies can cross them. Five units exceed 4 list items.
    // A 4x2 grid (8 cells) or a 7x1 grid exceeds 6 grid cells.
    JsonLimits limits;
    limits.MaxListItems = 4;
    limits.MaxGridCells = 6;
    try {
        // The parse is inside the try because bytes that are not JSON, or a body that is not an
        // object, must also raise JsonRefusal (NotJson, NotAnObject).
        const QJsonObject body = ParseJsonObject(QByteArray(c.json));
        c.read(body.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), limits});
        // Reached only when the reader returned normally, which is a failure for every case here.
        FAIL() << "read without a refusal";
    } catch (const JsonRefusal &e) {
        // The reason is matched by substring, so a case names the field's path, such as
        // "v.cells[0][1]", and the rest of the message may vary.
        EXPECT_TRUE(e.Reason().contains(QString::fromUtf8(c.reasonHas))) << e.Reason().toStdString();
    }
}

// Each label becomes the test's name, so labels must be unique and usable as gtest identifiers.
// Some worked cases: GridOverTheLimit has 4x2 = 8 cells, over 6, and is refused at "v" itself.
// ConflictCellBeyondTheColumns uses column 201, one past the 200 that the read below accepts.
// ConflictCellsOverTheLimit has 7 cells, over the grid limit of 6, while the 6 cells read below
// pass even though they exceed the list limit of 4. IntBeyondInt's 20 digits exceed any int and
// name "v.form".
INSTANTIATE_TEST_SUITE_P(
    Bodies, StoreJsonRefuses,
    testing::Values(
        Refused{"NotJson", "{\"v\": [1,", Reader<EntryGrid>(), "JSON"},
        Refused{"NotAnObject", "[1,2]", Reader<EntryGrid>(), "объект"},
        Refused{"HugeExponent", "{\"v\": 1e400}", Reader<EntryGrid>(), "JSON"},
        Refused{"GridAsText", "{\"v\": \"1,2\"}", Reader<EntryGrid>(), "v"},
        Refused{"CellAsText", "{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[1,\"2\"]]}}", Reader<EntryGrid>(),
                "v.cells[0][1]"},
        Refused{"CellAsBool", "{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[true,2]]}}", Reader<EntryGrid>(),
                "v.cells[0][0]"},
        Refused{"CellBeyondTheBound", "{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[1,1e17]]}}", Reader<EntryGrid>(),
                "v.cells[0][1]"},
        Refused{"RowTooShort", "{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[1]]}}", Reader<EntryGrid>(), "v.cells[0]"},
        Refused{"RowsMissing", "{\"v\":{\"rows\":2,\"columns\":2,\"cells\":[[1,2]]}}", Reader<EntryGrid>(), "v.cells"},
        Refused{"GridOverTheLimit", "{\"v\":{\"rows\":4,\"columns\":2,\"cells\":[]}}", Reader<EntryGrid>(), "v"},
        Refused{"GridBeyondAForm", "{\"v\":{\"rows\":1,\"columns\":100000,\"cells\":[]}}", Reader<EntryGrid>(),
                "v.columns"},
        Refused{"RowsFractional", "{\"v\":{\"rows\":1.5,\"columns\":2,\"cells\":[]}}", Reader<EntryGrid>(), "v.rows"},
        Refused{"UnknownField", "{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[1,2]],\"owner\":\"x\"}}",
                Reader<EntryGrid>(), "v.owner"},
        Refused{"MissingField", "{\"v\":{\"form\":1}}", Reader<AuditQuery>(), "v.unit"},
        Refused{"IntBeyondInt", "{\"v\":{\"form\":99999999999999999999,\"unit\":\"\"}}", Reader<AuditQuery>(),
                "v.form"},
        Refused{"NegativeWhereNone", "{\"v\":{\"form\":-1,\"unit\":\"\"}}", Reader<AuditQuery>(), "v.form"},
        Refused{"NumberAsText", "{\"v\":{\"form\":\"1\",\"unit\":\"\"}}", Reader<AuditQuery>(), "v.form"},
        Refused{
            "TextTooLong",
            "{\"v\":{\"form\":1,\"unit\":\"123456789012345678901234567890123456789012345678901234567890123456789\"}}",
            Reader<AuditQuery>(), "v.unit"},
        Refused{"UnknownKind", "{\"v\":\"drop-table\"}", Reader<AuditAction>(), "drop-table"},
        Refused{"ListOverTheLimit", "{\"v\":{\"formKey\":1,\"listed\":true,\"units\":[{},{},{},{},{}]}}",
                Reader<ReportScope>(), "v.units"},
        Refused{"ItemOfAWrongType", "{\"v\":{\"formKey\":1,\"listed\":true,\"units\":[7]}}", Reader<ReportScope>(),
                "v.units[0]"},
        Refused{"BoolAsNumber", "{\"v\":{\"formKey\":1,\"listed\":1,\"units\":[]}}", Reader<ReportScope>(), "v.listed"},
        Refused{"TimeNotATime",
                "{\"v\":{\"locked\":true,\"by\":\"\",\"byName\":\"\",\"when\":\"tomorrow\","
                "\"statusStored\":true}}",
                Reader<ReportLock>(), "v.when"},
        Refused{"FormTitlesNotItsSize",
                "{\"v\":{\"key\":0,\"year\":2021,\"group\":1,\"name\":\"x\",\"rows\":2,\"columns\":0,"
                "\"columnTitles\":[],\"rowTitles\":[{\"text\":\"\",\"formula\":\"\"}]}}",
                Reader<FormDefinition>(), "v.rowTitles"},
        Refused{"StreamRowTooShort", "{\"v\":[\"k\",1,2]}", Reader<StreamedRow>(), "v"},
        Refused{"StreamKeyAsNumber", "{\"v\":[7,1,2,3,4]}", Reader<StreamedRow>(), "v[0]"},
        // The copy's values. A send as the service reads it, each case one field away from a valid one.
        Refused{"SendBaseNegative", SEND("-1", "1", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>(), "v.base"},
        Refused{"SendBaseBeyondInt", SEND("2147483648", "1", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>(),
                "v.base"},
        Refused{"SendBaseHuge", SEND("1e300", "1", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>(), "v.base"},
        Refused{"SendBaseFractional", SEND("1.5", "1", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>(),
                "v.base"},
        Refused{"SendBaseAsText", SEND("\"1\"", "1", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>(),
                "v.base"},
        Refused{"SendCopyVersionNegative", SEND("0", "-5", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>(),
                "v.copyVersion"},
        Refused{"SendCopyIdShort", SEND("0", "1", "\"short\"", GRID_1x2), Reader<ReportSend>(), "v.copyId"},
        Refused{"SendCopyIdOfOtherLetters", SEND("0", "1", "\"copy 0123456789ab\"", GRID_1x2), Reader<ReportSend>(),
                "v.copyId"},
        Refused{"SendCopyIdCyrillic", SEND("0", "1", "\"хуулбар0123456789ab\"", GRID_1x2), Reader<ReportSend>(),
                "v.copyId"},
        Refused{"SendGridRowsMissing",
                SEND("0", "1", "\"copy_0123456789ab\"", "{\"rows\":2,\"columns\":2,\"cells\":[[1,2]]}"),
                Reader<ReportSend>(), "v.values.cells"},
        Refused{"SendGridRowTooLong",
                SEND("0", "1", "\"copy_0123456789ab\"", "{\"rows\":1,\"columns\":2,\"cells\":[[1,2,3]]}"),
                Reader<ReportSend>(), "v.values.cells[0]"},
        Refused{"SendGridOverTheLimit",
                SEND("0", "1", "\"copy_0123456789ab\"", "{\"rows\":7,\"columns\":1,\"cells\":[]}"),
                Reader<ReportSend>(), "v.values"},
        Refused{"SendCellBeyondTheBound",
                SEND("0", "1", "\"copy_0123456789ab\"", "{\"rows\":1,\"columns\":2,\"cells\":[[1,-2e16]]}"),
                Reader<ReportSend>(), "v.values.cells[0][1]"},
        Refused{"SendFormKeyZero",
                "{\"v\":{\"formKey\":0,\"values\":" GRID_1x2 ",\"base\":0,\"copyId\":\"copy_0123456789ab\","
                "\"copyVersion\":1}}",
                Reader<ReportSend>(), "v.formKey"},
        Refused{"SendUnknownField",
                "{\"v\":{\"formKey\":1,\"values\":" GRID_1x2 ",\"base\":0,\"copyId\":\"copy_0123456789ab\","
                "\"copyVersion\":1,\"unit\":\"61040101001\"}}",
                Reader<ReportSend>(), "v.unit"},
        Refused{"SendMissingField",
                "{\"v\":{\"formKey\":1,\"values\":" GRID_1x2 ",\"copyId\":\"copy_0123456789ab\",\"copyVersion\":1}}",
                Reader<ReportSend>(), "v.base"},
        // A key that is not 32 bytes written in standard base64, one way only.
        Refused{"KeyNotBase64", KEY("\"not base64 at all!\""), Reader<CopyRegistration>(), "v.publicKey"},
        Refused{"KeyOf31Bytes", KEY("\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==\""), Reader<CopyRegistration>(),
                "v.publicKey"},
        Refused{"KeyUrlAlphabet", KEY("\"-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s=\""), Reader<CopyRegistration>(),
                "v.publicKey"},
        Refused{"KeyWithoutPadding", KEY("\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8\""), Reader<CopyRegistration>(),
                "v.publicKey"},
        Refused{"KeyWithStrayBits", KEY("\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=\""), Reader<CopyRegistration>(),
                "v.publicKey"},
        Refused{"KeyWithALineBreak", KEY("\"AAECAwQFBgcICQoLDA0O\\nDxAREhMUFRYXGBkaGxwdHh8=\""),
                Reader<CopyRegistration>(), "v.publicKey"},
        Refused{"KeyAsBytes", KEY("[0,1,2]"), Reader<CopyRegistration>(), "v.publicKey"},
        Refused{"KeyEmpty", KEY("\"\""), Reader<CopyRegistration>(), "v.publicKey"},
        Refused{
            "RegistrationUnknownField",
            "{\"v\":{\"copyId\":\"copy_0123456789ab\",\"publicKey\":\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\","
            "\"unit\":\"x\"}}",
            Reader<CopyRegistration>(), "v.unit"},
        // What the service answers, read by the client as strictly.
        Refused{"ResultUnknownState", RESULT("\"lost\"", "0"), Reader<SendResult>(), "v.state"},
        Refused{"ResultConflictWithoutKey", RESULT("\"conflict\"", "0"), Reader<SendResult>(), "v.conflictKey"},
        Refused{"ResultSentWithAConflictKey", RESULT("\"sent\"", "4"), Reader<SendResult>(), "v.conflictKey"},
        Refused{"ResultNegativeKey", RESULT("\"refused\"", "-4"), Reader<SendResult>(), "v.conflictKey"},
        Refused{"ConflictOfAnotherOrigin", CONFLICT("\"mail\"", "[]", "\"open\""), Reader<ConflictRecord>(),
                "v.origin"},
        Refused{"ConflictOfAnUnknownChoice", CONFLICT("\"push\"", "[]", "\"both\""), Reader<ConflictRecord>(),
                "v.choice"},
        Refused{"ConflictCellsOverTheLimit", CONFLICT("\"push\"", "[{},{},{},{},{},{},{}]", "\"open\""),
                Reader<ConflictRecord>(), "v.cells"},
        Refused{"ConflictCellOfRowZero",
                CONFLICT("\"push\"", "[{\"row\":0,\"column\":1,\"server\":null,\"unit\":1}]", "\"open\""),
                Reader<ConflictRecord>(), "v.cells[0].row"},
        Refused{"ConflictCellBeyondTheColumns",
                CONFLICT("\"push\"", "[{\"row\":1,\"column\":201,\"server\":null,\"unit\":1}]", "\"open\""),
                Reader<ConflictRecord>(), "v.cells[0].column"},
        Refused{"ConflictCellAsText",
                CONFLICT("\"push\"", "[{\"row\":1,\"column\":1,\"server\":\"1\",\"unit\":1}]", "\"open\""),
                Reader<ConflictRecord>(), "v.cells[0].server"},
        Refused{"QueryNegativeForm", "{\"v\":{\"form\":-1,\"unit\":\"\",\"openOnly\":true,\"cells\":true}}",
                Reader<ConflictQuery>(), "v.form"},
        Refused{"StoredVersionNegative",
                "{\"v\":{\"info\":{\"key\":1,\"title\":\"\",\"rows\":1,\"columns\":2},\"values\":" GRID_1x2
                ",\"rowTitles\":[],\"columnTitles\":[],\"columnFormulas\":[],\"rowFormulas\":[],\"version\":-1}}",
                Reader<StoredReport>(), "v.version"},
        // A pull's report whose grids are not its form's, and reports that do not follow the forms.
        Refused{"CopyValuesNotTheFormsSize", COPYREPORT("{\"rows\":2,\"columns\":1,\"cells\":[[1],[2]]}", "null"),
                Reader<CopyReport>(), "v.values"},
        Refused{"CopyLastYearNotTheFormsSize", COPYREPORT("null", "{\"rows\":1,\"columns\":1,\"cells\":[[1]]}"),
                Reader<CopyReport>(), "v.lastYear"},
        Refused{"CopyVersionHuge",
                "{\"v\":{\"form\":" UNITFORM ",\"lock\":" LOCK ",\"version\":1e12,\"values\":null,\"rowTitles\":[],"
                "\"lastYear\":null}}",
                Reader<CopyReport>(), "v.version"},
        Refused{"CopyReportsFewerThanForms", UNITCOPY("[" FORM1 "]", "[]"), Reader<UnitCopy>(), "v.reports"},
        Refused{"CopyReportsOfOtherForms", UNITCOPY("[" FORM1 "]", "[" COPYREPORT_OF("2") "]"), Reader<UnitCopy>(),
                "v.reports[0]"}),
    [](const testing::TestParamInfo<Refused> &Info) { return std::string(Info.param.label); });

// The bodies the refusals above alter are read as they stand: each case was refused for what it changed.
TEST(StoreJson, TheCopysBodiesTheRefusalsAlterAreRead)
{
    // The same limits as the refusal suite, so each body there failed for its altered field and
    // not because of a limit.
    JsonLimits limits;
    limits.MaxListItems = 4;
    limits.MaxGridCells = 6;
    // Generic in the reader so that one helper serves every value type. EXPECT_NO_THROW reports
    // the body when it fails.
    const auto read = [&](const char *Json, const auto &Reader) {
        const QJsonObject body = ParseJsonObject(QByteArray(Json));
        EXPECT_NO_THROW(Reader(body.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), limits})) << Json;
    };
    // Base 0 and copy version 0 pass. The version is refused only below 0, as at -5.
    read(SEND("0", "0", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>());
    // INT_MAX for both fields passes, one below the 2147483648 that is refused.
    read(SEND("2147483647", "2147483647", "\"copy_0123456789ab\"", GRID_1x2), Reader<ReportSend>());
    // The well-formed key that every key case alters in one way.
    read(KEY("\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\""), Reader<CopyRegistration>());
    // Key 4 makes a conflict valid and a sent result invalid. The next line shows the reverse with
    // key 0.
    read(RESULT("\"conflict\"", "4"), Reader<SendResult>());
    read(RESULT("\"sent\"", "0"), Reader<SendResult>());
    // Row 1000 and column 200 are the largest accepted; ReportInfo clamps to the same maxima.
    read(CONFLICT("\"push\"", "[{\"row\":1000,\"column\":200,\"server\":null,\"unit\":1}]", "\"open\""),
         Reader<ConflictRecord>());
#define CELL "{\"row\":1,\"column\":1,\"server\":1,\"unit\":null}"
    // As many cells as the grid's limit, more than the list's.
    read(CONFLICT("\"pack\"", "[" CELL "," CELL "," CELL "," CELL "," CELL "," CELL "]", "\"unit\""),
         Reader<ConflictRecord>());
#undef CELL
    // Both grids are 1x2, the size of the form in UNITFORM.
    read(COPYREPORT(GRID_1x2, GRID_1x2), Reader<CopyReport>());
    // One form and one report for the same key 1 pass, while key 2 or a missing report is refused.
    read(UNITCOPY("[" FORM1 "]", "[" COPYREPORT_OF("1") "]"), Reader<UnitCopy>());
}

TEST(StoreJson, AGridAtTheLimitIsRead)
{
    JsonLimits limits;
    // With the limit set to 2, the 1x2 grid sits exactly on it: the limit is inclusive.
    limits.MaxGridCells = 2;
    const QJsonObject body = ParseJsonObject(QByteArray("{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[1,null]]}}"));
    const EntryGrid g = FromJson<EntryGrid>(body.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), limits});
    EXPECT_EQ(g.Value(1, 1), 1);
    EXPECT_TRUE(g.IsEmpty(1, 2));
}

} // namespace
