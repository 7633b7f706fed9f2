// The JSON of the seam's values: what a writer gives, the reader gives back unchanged (field by field, with
// the texts, the empty cells, the times and their kind of clock), and the reader refuses, with a reason that names the
// field, whatever a hostile or broken peer may send instead: wrong types, fractions and out-of-range numbers
// where whole ones are due, values beyond the bound of a cell, grids and lists beyond the limits, fields the
// value does not have, missing fields, unknown names of an enum, bodies that are not JSON objects.
#include "remote/StoreJson.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

template <typename T> T RoundTrip(const T &Value, const JsonLimits &Limits = {})
{
    // Through the bytes, as the wire carries them.
    const QJsonObject written{{QStringLiteral("v"), ToJson(Value)}};
    const QJsonObject read = ParseJsonObject(JsonBytes(written));
    return FromJson<T>(read.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), Limits});
}

QString GridText(const EntryGrid &G)
{
    QStringList out;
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
    r.Values.SetValue(1, 1, 0.1 + 0.2); // needs every digit
    r.Values.SetValue(1, 2, -1e16);
    r.Values.SetValue(2, 1, 0);
    r.Values.SetValue(3, 2, 123456789012.25);
    r.RowTitles = {QStringLiteral("1-р мөр"), QString(), QStringLiteral("Бүгд")};
    r.ColumnTitles = {QStringLiteral("А"), QStringLiteral("Б")};
    r.ColumnFormulas = {{2, QStringLiteral("1+1")}};
    r.RowFormulas = {{1, QStringLiteral("2+3")}, {3, QString()}};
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
    EXPECT_FALSE(RoundTrip(SaveOutcome{true, {}, std::nullopt}).CheckFailure.has_value());
}

TEST(StoreJson, TimesKeepTheirInstantAndSpec)
{
    const QDateTime utc(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    const QDateTime local(QDate(2021, 3, 4), QTime(5, 6, 7, 890));
    const QDateTime offset(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::OffsetFromUTC, 8 * 3600);
    for (const QDateTime &t : {utc, local, offset}) {
        ReportLock l;
        l.When = t;
        const QDateTime back = RoundTrip(l).When;
        EXPECT_EQ(back, t);
        EXPECT_EQ(back.toString(Qt::ISODateWithMs), t.toString(Qt::ISODateWithMs));
    }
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

    RegionChange g{
        RegionChange::Kind::MoveSoum, 61, 3, 45, 60, QStringLiteral("Сум"), {61, 2, QStringLiteral("Бүс"), 0, false}};
    const RegionChange gb = RoundTrip(g);
    EXPECT_EQ(gb.What, g.What);
    EXPECT_EQ(gb.ToAimag, 45);
    EXPECT_EQ(gb.ToSoum, 60);
    EXPECT_EQ(gb.Area.Name, QStringLiteral("Бүс"));
    EXPECT_FALSE(gb.Area.Numbered);

    AuditNames n;
    n.People.insert(QStringLiteral("61000000001"), QStringLiteral("Бат"));
    n.Units.insert(QStringLiteral("61040101001"), QStringLiteral("Эмнэлэг"));
    const AuditNames nb = RoundTrip(n);
    EXPECT_EQ(nb.People, n.People);
    EXPECT_EQ(nb.Units, n.Units);

    FormDefinition form;
    form.Key = 7;
    form.Year = 2021;
    form.Name = QStringLiteral("Маягт");
    form.Resize(2, 1);
    form.RowTitles[1] = {QStringLiteral("Үүнээс"), QStringLiteral("1")};
    const FormDefinition fb = RoundTrip(form);
    EXPECT_EQ(fb.Key, 7);
    EXPECT_EQ(fb.Rows, 2);
    EXPECT_EQ(fb.Columns, 1);
    ASSERT_EQ(fb.RowTitles.size(), 2u);
    EXPECT_EQ(fb.RowTitles[1].Formula, QStringLiteral("1"));
}

// One body a reader must refuse, the reader, and a piece of the reason it must give (the field's path).
struct Refused {
    const char *label;
    const char *json;
    std::function<void(const QJsonValue &, const JsonPlace &)> read;
    const char *reasonHas;
};

template <typename T> std::function<void(const QJsonValue &, const JsonPlace &)> Reader()
{
    return [](const QJsonValue &V, const JsonPlace &P) { FromJson<T>(V, P); };
}

class StoreJsonRefuses : public testing::TestWithParam<Refused> {};

TEST_P(StoreJsonRefuses, WithAReasonNamingTheField)
{
    const Refused &c = GetParam();
    JsonLimits limits;
    limits.MaxListItems = 4;
    limits.MaxGridCells = 6;
    try {
        const QJsonObject body = ParseJsonObject(QByteArray(c.json));
        c.read(body.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), limits});
        FAIL() << "read without a refusal";
    } catch (const JsonRefusal &e) {
        EXPECT_TRUE(e.Reason().contains(QString::fromUtf8(c.reasonHas))) << e.Reason().toStdString();
    }
}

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
        Refused{"StreamKeyAsNumber", "{\"v\":[7,1,2,3,4]}", Reader<StreamedRow>(), "v[0]"}),
    [](const testing::TestParamInfo<Refused> &Info) { return std::string(Info.param.label); });

TEST(StoreJson, AGridAtTheLimitIsRead)
{
    JsonLimits limits;
    limits.MaxGridCells = 2;
    const QJsonObject body = ParseJsonObject(QByteArray("{\"v\":{\"rows\":1,\"columns\":2,\"cells\":[[1,null]]}}"));
    const EntryGrid g = FromJson<EntryGrid>(body.value(QStringLiteral("v")), JsonPlace{QStringLiteral("v"), limits});
    EXPECT_EQ(g.Value(1, 1), 1);
    EXPECT_TRUE(g.IsEmpty(1, 2));
}

} // namespace
