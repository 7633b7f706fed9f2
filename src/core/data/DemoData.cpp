/*
 * Fills an empty database with a demonstration set. The set holds regions (aimags and some soums),
 * areas ordered by zone and name, a catalogue of three forms with their titles and formulas, staff
 * and unit users with their organisations, and stored reports with generated values. LoadDemoData
 * first creates the fixed tables and the value tables, then writes every row inside one
 * transaction through Writer, which sends one insert statement per row. Values come from a
 * generator with a fixed seed, so each load gives the same figures. Reports marked as erroneous
 * are spoiled after they are generated, so the entry checks have something to find.
 */
#include "DemoData.h"

#include "PasswordHash.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"

#include <QCollator>
#include <QRandomGenerator>
#include <algorithm>

namespace lumir {

namespace {

QString U(const char *Utf8)
{
    // The names in the tables are written as UTF-8 literals in the source and are turned into
    // QString here.
    return QString::fromUtf8(Utf8);
}

// The aimags and the capital with the national statistics office's codes, and the development zone each
// belongs to (1 West, 2 Khangai, 3 Central, 4 East, 5 the capital).
struct Aimag {
    // The region keys are built from this code: the aimag's row gets code·100, and each soum's row
    // adds the soum code.
    int code;
    const char *name;
    int zone;
};
const Aimag Aimags[] = {
    {11, "Улаанбаатар", 5}, {21, "Дорнод", 4},  {22, "Сүхбаатар", 4},  {23, "Хэнтий", 4},     {41, "Төв", 3},
    {42, "Говьсүмбэр", 3},  {43, "Сэлэнгэ", 3}, {44, "Дорноговь", 3},  {45, "Дархан-Уул", 3}, {46, "Өмнөговь", 3},
    {48, "Дундговь", 3},    {61, "Орхон", 2},   {62, "Өвөрхангай", 2}, {63, "Булган", 2},     {64, "Баянхонгор", 2},
    {65, "Архангай", 2},    {67, "Хөвсгөл", 2}, {81, "Завхан", 1},     {82, "Говь-Алтай", 1}, {83, "Баян-Өлгий", 1},
    {84, "Ховд", 1},        {85, "Увс", 1},
};

struct Soum {
    int aimag;
    // The soum's code within its aimag, not a code across the country.
    int code;
    const char *name;
};
const Soum Soums[] = {
    {11, 1, "Багануур"},   {11, 4, "Багахангай"},      {11, 7, "Баянгол"},    {11, 10, "Баянзүрх"},
    {11, 13, "Налайх"},    {11, 16, "Сонгинохайрхан"}, {11, 19, "Сүхбаатар"}, {11, 22, "Хан-Уул"},
    {11, 25, "Чингэлтэй"}, {45, 1, "Дархан"},          {45, 4, "Орхон"},      {45, 7, "Хонгор"},
    {45, 10, "Шарын гол"}, {61, 1, "Баян-Өндөр"},      {61, 4, "Жаргалант"},
};

const char *const Zones[] = {"Баруун бүс", "Хангайн бүс", "Төвийн бүс", "Зүүн бүс", "Улаанбаатар"};

// Organisation types: 99 private hospital, 98 family clinic, 97 pharmacy, 96 drug supplier, 95 sanatorium,
// 94 other (general hospitals, soum health centres).
struct Unit {
    // The login name of the unit's user; every unit shares the one demo password.
    const char *login;
    // aimag, soum and type go into the unit's key and into its user row; aimag and soum must name
    // entries of Aimags and Soums.
    int aimag, soum, type;
    const char *name;
    const char *person;
};
const Unit Units[] = {
    {"orkhon.ne", 61, 1, 94, "Орхон аймгийн Нэгдсэн эмнэлэг", "Бат-Эрдэнэ Болд"},
    {"erdmin", 61, 1, 98, "Эрдмин өрхийн эмнэлэг", "Сарангэрэл Дамдин"},
    {"uurkhaichin", 61, 4, 98, "Уурхайчин өрхийн эмнэлэг", "Мөнхбаяр Цэрэн"},
    {"munkh.elbeg", 61, 1, 97, "Мөнх-Элбэг эмийн сан", "Отгонбаяр Пүрэв"},
    {"enkh.elit", 61, 4, 99, "Энх-Элит хувийн эмнэлэг", "Нарантуяа Сүхээ"},
    {"orkhon.suvilal", 61, 4, 95, "Орхон сувилал", "Ганбат Жамъян"},
    {"darkhan.ne", 45, 1, 94, "Дархан-Уул аймгийн Нэгдсэн эмнэлэг", "Алтанцэцэг Нямдорж"},
    {"khongor.emt", 45, 7, 94, "Хонгор сумын эрүүл мэндийн төв", "Төмөрбаатар Очир"},
    {"narlag", 45, 1, 98, "Нарлаг өрхийн эмнэлэг", "Эрдэнэчимэг Лхагва"},
    {"shine.darkhan", 45, 4, 98, "Шинэ Дархан өрхийн эмнэлэг", "Болормаа Баяр"},
    {"achlal", 45, 1, 97, "Ачлал эмийн сан", "Дэлгэрмаа Содном"},
    {"darkhan.farm", 45, 10, 96, "Дархан Фарм эм ханган нийлүүлэх байгууллага", "Баттулга Зориг"},
};
const char *const UnitPassword = "Demo-2021";

struct Staff {
    const char *key, *login, *password;
    // aimag 0 and level 0 mark the two national users; the aimag statisticians carry their aimag
    // code and level 1.
    int permission, aimag, level;
    const char *unit, *person, *role;
};
const Staff StaffUsers[] = {
    {"00000000001", "admin", "Admin-2021", 9, 0, 0, "Эрүүл мэндийн хөгжлийн төв", "Ганбаатар Дорж",
     "администратор (эрх 9, маягтын жагсаалт засна)"},
    {"00000000002", "uls", "Uls-2021", 1, 0, 0, "Эрүүл мэндийн яамны Статистикийн хэлтэс", "Оюунчимэг Батсүх",
     "улсын статистикч (бүх нэгжийн тайлан нэгтгэнэ)"},
    {"61000000001", "orkhon", "Orkhon-2021", 1, 61, 1, "Орхон аймгийн Эрүүл мэндийн газар", "Энхтуяа Ганзориг",
     "Орхон аймгийн статистикч"},
    {"45000000001", "darkhan", "Darkhan-2021", 1, 45, 1, "Дархан-Уул аймгийн Эрүүл мэндийн газар",
     "Цэцэгмаа Алтангэрэл", "Дархан-Уул аймгийн статистикч"},
};

QString UnitKey(const Unit &U, int Number)
{
    // Example: the second unit of aimag 61 in soum 1 with type 98 gets "61" + "01" + "98" + "02" +
    // "001" = "61019802001". That is eleven characters, like the staff keys.
    return ZeroFill(U.aimag, 2) + ZeroFill(U.soum, 2) + ZeroFill(U.type, 2) + ZeroFill(Number, 2) +
           QStringLiteral("001");
}
QString OwnerKey(int Aimag)
{
    // Example: 61 gives "61000000001", which is the key of the Orkhon statistician in StaffUsers,
    // so each unit's owner is the staff user of its aimag.
    return ZeroFill(Aimag, 2) + QStringLiteral("000000001");
}

// ---------------------------------------------------------------------------------------------------------
// Forms. Formulas use the entry check's syntax: in a column's formula every number is a column of the same
// row, in a row's formula a row of the same column; ";" separates formulas.

struct Form {
    int key, group;
    QString name;
    int rows, cols;
    // Each list holds one entry per column or per row, in order, indexed by number − 1; an empty
    // formula means the line is entered, not computed.
    QStringList colTitles, colFormulas, rowTitles, rowFormulas;
};

using Grid = QList<QList<double>>; // [row - 1][column - 1]

QString SumFormula(int From, int To)
{
    // Example: SumFormula(2, 4) gives "2+3+4"; when From is above To the result is empty.
    QStringList parts;
    for (int i = From; i <= To; ++i)
        parts << QString::number(i);
    return parts.join(QLatin1Char('+'));
}

Form SmallForm()
{
    Form f{1, 1, U("Эмнэлгийн ор, хэвтэн эмчлүүлэгч"), 6, 5, {}, {}, {}, {}};
    f.colTitles = {U("Орны тоо"), U("Хэвтэн эмчлүүлэгч|Эрэгтэй"), U("Хэвтэн эмчлүүлэгч|Эмэгтэй"),
                   U("Хэвтэн эмчлүүлэгч|Бүгд"), U("Ор хоног")};
    // Column 4, the total of patients, is column 2 + column 3, men plus women.
    f.colFormulas = {QString(), QString(), QString(), QStringLiteral("2+3"), QString()};
    f.rowTitles = {U("Бүгд"),
                   U("Дотрын тасаг"),
                   U("Мэс заслын тасаг"),
                   U("Хүүхдийн тасаг"),
                   U("Эх барих, эмэгтэйчүүдийн тасаг"),
                   U("Халдварт өвчний тасаг")};
    // Row 1 sums rows 2 to 6; the other rows are entered.
    f.rowFormulas = {SumFormula(2, 6), {}, {}, {}, {}, {}};
    return f;
}

Form MediumForm()
{
    Form f{2, 2, U("Өвчлөлийн тайлан (ӨҮ-2)"), 22, 12, {}, {}, {}, {}};
    f.colTitles = {U("Бүгд"),
                   U("Хүйс|Эрэгтэй"),
                   U("Хүйс|Эмэгтэй"),
                   U("Насны бүлэг|0-4"),
                   U("Насны бүлэг|5-14"),
                   U("Насны бүлэг|15-24"),
                   U("Насны бүлэг|25-44"),
                   U("Насны бүлэг|45-64"),
                   U("Насны бүлэг|65+"),
                   U("Хэвтэн эмчлүүлсэн"),
                   U("Нас барсан"),
                   U("Ор хоног")};
    // Twelve empty formulas, so that only column 1 needs to be set.
    f.colFormulas = QStringList(12);
    // Column 1 carries two formulas: men plus women, and the sum of the six age groups. Both must
    // equal the total.
    f.colFormulas[0] = QStringLiteral("2+3;") + SumFormula(4, 9);
    f.rowTitles = {U("Бүгд"),
                   U("Халдварт ба шимэгчит өвчин"),
                   U("Хавдар"),
                   U("Цус, цус төлөвлөх эрхтний өвчин"),
                   U("Дотоод шүүрэл, тэжээл, бодисын солилцооны өвчин"),
                   U("Сэтгэц ба зан төлөвийн эмгэг"),
                   U("Мэдрэлийн тогтолцооны өвчин"),
                   U("Нүд ба дагалдах эрхтний өвчин"),
                   U("Чих ба хөхлөг сэртэнгийн өвчин"),
                   U("Цусны эргэлтийн тогтолцооны өвчин"),
                   U("Амьсгалын тогтолцооны өвчин"),
                   U("Хоол боловсруулах тогтолцооны өвчин"),
                   U("Арьс ба арьсан доорх эслэгийн өвчин"),
                   U("Яс, булчин ба холбогч эдийн өвчин"),
                   U("Шээс, бэлгийн тогтолцооны өвчин"),
                   U("Жирэмслэлт, төрөлт ба төрсний дараах үе"),
                   U("Перинаталь үеийн эмгэг"),
                   U("Төрөлхийн гажиг"),
                   U("Бусад ангилалд ороогүй шинж тэмдэг"),
                   U("Гэмтэл, хордлого"),
                   U("Өвчлөл, нас баралтын гадны шалтгаан"),
                   U("Эрүүл мэндийн байдалд нөлөөлөх хүчин зүйл")};
    f.rowFormulas = QStringList(22);
    f.rowFormulas[0] = SumFormula(2, 22);
    return f;
}

// A generated form of the greatest size a form may have, for trying the windows on a heavy load. The last
// row has no title, so the program names it itself.
Form LargeForm()
{
    Form f{3, 3, U("Нэгдсэн бүртгэл (туршилтын том маягт)"), 1000, 200, {}, {}, {}, {}};
    for (int c = 1; c <= f.cols; ++c) {
        f.colTitles << U("Үзүүлэлт ") + QString::number(c);
        f.colFormulas << QString();
    }
    f.colFormulas[0] = SumFormula(2, 5);
    for (int r = 1; r <= f.rows; ++r) {
        // The title is left empty for row 1000 only.
        f.rowTitles << (r < f.rows ? U("Мөр ") + QString::number(r) : QString());
        f.rowFormulas << QString();
    }
    // Row 1 of the large form sums only rows 2 to 4, not every row.
    f.rowFormulas[0] = SumFormula(2, 4);
    return f;
}

// Row 1 of every demo form is the sum of the rows its formula names (all rows of the small and medium forms,
// rows 2-4 of the large one).
void FillTotalRow(Grid &G, int LastSummed)
{
    // The r index starts at 1 and stops before LastSummed, so it covers 1-based rows 2 to
    // LastSummed. With LastSummed 4 that is rows 2 to 4, matching the large form's "2+3+4".
    for (int c = 0; c < G[0].size(); ++c) {
        double s = 0;
        for (int r = 1; r < LastSummed; ++r)
            s += G[r][c];
        G[0][c] = s;
    }
}

Grid SmallValues(QRandomGenerator &Rng)
{
    Grid g(6, QList<double>(5, 0.0));
    for (int r = 1; r < 6; ++r) {
        // bounded excludes its upper limit, so a ward gets 10 to 60 beds, 2 to 6 patients of each
        // sex per bed, and 200 to 329 bed days per bed.
        const int beds = Rng.bounded(10, 61);
        const int male = Rng.bounded(beds * 2, beds * 6);
        const int female = Rng.bounded(beds * 2, beds * 6);
        // Column 4 is written as male + female, so the column formula holds for a correct report.
        g[r] = {double(beds), double(male), double(female), double(male + female),
                double(Rng.bounded(beds * 200, beds * 330))};
    }
    FillTotalRow(g, 6);
    return g;
}

Grid MediumValues(QRandomGenerator &Rng)
{
    Grid g(22, QList<double>(12, 0.0));
    for (int r = 1; r < 22; ++r) {
        const int male = Rng.bounded(0, 400);
        const int female = Rng.bounded(0, 400);
        const int total = male + female;
        int left = total;
        QList<double> &row = g[r];
        row[0] = total;
        row[1] = male;
        row[2] = female;
        for (int a = 3; a < 8; ++a) { // five age groups at random, the sixth takes the rest
            // Each of the first five groups takes at most half of what is left. The sixth takes
            // the rest, so the age columns always add up to the total. Example: total 100; if the
            // first draw is 60, the group gets 30 and 70 remain.
            const int part = left > 0 ? Rng.bounded(0, left + 1) / 2 : 0;
            row[a] = part;
            left -= part;
        }
        row[8] = left;
        // Inpatients are at most a third of the cases and deaths at most a twentieth; bed days are
        // 3 to 11 per inpatient.
        row[9] = total > 0 ? Rng.bounded(0, total + 1) / 3 : 0;
        row[10] = total > 0 ? Rng.bounded(0, total / 20 + 1) : 0;
        row[11] = row[9] * Rng.bounded(3, 12);
    }
    FillTotalRow(g, 22);
    return g;
}

Grid LargeValues(QRandomGenerator &Rng)
{
    Grid g(1000, QList<double>(200, 0.0));
    for (int r = 1; r < 1000; ++r) {
        for (int c = 1; c < 200; ++c)
            g[r][c] = Rng.bounded(0, 100);
        g[r][0] = g[r][1] + g[r][2] + g[r][3] + g[r][4];
    }
    // Row 1 sums rows 2 to 4 only, because the large form's row formula names no other rows.
    FillTotalRow(g, 4);
    return g;
}

// A stored report: which unit, which form, and how it was saved.
struct Report {
    // An index into Units; the unit's key, its ORGKEY and its unit number all follow from it.
    int unit;
    int form;  // 1, 2, 3
    int valid; // 0 opened and never saved, 1 correct, 2 with errors
    // Written as CONFIRM unchanged.
    int confirm;
};
// Each report becomes one status row. Reports with valid 0 get no value rows; reports with valid 2
// are spoiled after their values are generated.
const Report Reports[] = {
    {0, 1, 1, 1}, {0, 2, 1, 0}, {0, 3, 1, 0}, {1, 1, 1, 1}, {2, 1, 2, 0}, {3, 1, 0, 0}, {4, 1, 1, 0},
    {4, 2, 2, 0}, {5, 1, 1, 0}, {6, 1, 1, 1}, {6, 2, 1, 0}, {7, 1, 2, 0}, {8, 1, 1, 0},
};

// Spoils a correct report the way people do: a sum typed wrong, a figure typed twice.
void Spoil(Grid &G, int Form)
{
    if (Form == 1) {
        // The index pairs are 0-based [row][column]: G[2][3] is row 3, column 4.
        G[2][3] += 1; // row 3: column 4 is no longer column 2 + column 3, and row 1 no longer adds up
    } else {
        // Row 5, column 6 is an age group, so column 1's second formula no longer holds for row 5.
        G[4][5] += 10; // an age group that does not add up to the row's total
        // Row 1, column 12 is one short of the sum of rows 2 to 22.
        G[0][11] -= 1; // and a total row one short
    }
}

class Writer {
public:
    explicit Writer(TAppDB &Db) : m_db(Db) {}
    void Insert(const QString &Table, const QStringList &Fields, const QVariantList &Values)
    {
        // One statement per row, written through the connection, so each row joins the unit of
        // work that LoadDemoData opens.
        m_db.Write(RowInsertStatement(Table, Fields, Values));
    }

private:
    TAppDB &m_db;
};

QStringList Fields(std::initializer_list<const char *> Names)
{
    QStringList r;
    // Field names are plain ASCII, so Latin-1 reads them exactly.
    for (const char *n : Names)
        r << QString::fromLatin1(n);
    return r;
}

} // namespace

QList<DemoLogin> DemoLogins()
{
    QList<DemoLogin> r;
    // Staff are listed first with their roles, then each unit with the shared password and its
    // name as the description.
    for (const Staff &s : StaffUsers)
        r.push_back({U(s.login), U(s.password), U(s.role)});
    for (const Unit &u : Units)
        r.push_back({U(u.login), U(UnitPassword), U(u.name)});
    return r;
}

bool DatabaseHasUsers(TAppDB &Db)
{
    // Short-circuits: a missing table or a failed count reports no users, and the count is read
    // only after the query has run.
    return Db.TableFind(QStringLiteral("LUMIRUSER")) &&
           Db.EventSqlRun(QStringLiteral("select count(*) as N from LUMIRUSER"), true) &&
           Db.QueryView().AsInteger(QStringLiteral("N")) > 0;
}

DemoSummary LoadDemoData(TAppDB &Db)
{
    // The fixed tables are created before the check, so the check can look for LUMIRUSER in a new
    // database too. Any existing user makes the load refuse, so demo keys never mix with real
    // ones.
    Db.CreateFixedTables();
    if (DatabaseHasUsers(Db))
        throw DataError(DataError::Kind::Usage,
                        QStringLiteral("Өгөгдлийн санд хэрэглэгч аль хэдийн байна; туршилтын өгөгдлийг зөвхөн "
                                       "хоосон санд ачаална."));
    const QList<Form> forms = {SmallForm(), MediumForm(), LargeForm()};
    // Tables first: on some servers a CREATE TABLE ends any open transaction.
    for (const Form &f : forms)
        if (!Db.TableFind(ValueTableName(f.key)))
            Db.EventSqlRun(ValueTableCreateStatement(ValueTableName(f.key), f.cols), false);

    // Every catalogue, status and value row uses the database's current year, and every status row
    // gets the same creation time.
    const int year = Db.Year();
    const QDateTime created = QDateTime::currentDateTime();
    // A fixed seed makes the generated figures the same on every load, provided Reports keeps its
    // order.
    QRandomGenerator rng(2021);
    DemoSummary summary;
    Writer w(Db);
    // Every row written after this point belongs to this one unit, which is committed only at the
    // end.
    TAppDB::Transaction work(Db);

    for (const Aimag &a : Aimags) {
        w.Insert(QStringLiteral("LUMIRREGION"), Fields({"REGKEY", "REGIONSA", "REGIONSS", "REGIONNODE", "REGIONNAME"}),
                 {a.code * 100, a.code, 0, 0, U(a.name)});
        // Soums are numbered from 1 within their aimag. Example: Orkhon gets 6100 for itself, then
        // 6101 with node 1 and 6104 with node 2.
        int node = 0;
        for (const Soum &s : Soums)
            if (s.aimag == a.code)
                w.Insert(QStringLiteral("LUMIRREGION"),
                         Fields({"REGKEY", "REGIONSA", "REGIONSS", "REGIONNODE", "REGIONNAME"}),
                         {a.code * 100 + s.code, a.code, s.code, ++node, U(s.name)});
    }
    // Areas in the order the summary lists them (zone, then name), numbered in that order.
    QList<const Aimag *> areas;
    for (const Aimag &a : Aimags)
        areas << &a;
    // Names are ordered by Mongolian rules, since a plain code-point order would misplace letters
    // such as Ө and Ү. stable_sort keeps the array order for names the collator ranks as equal.
    QCollator collator(QLocale(QLocale::Mongolian, QLocale::Mongolia));
    std::stable_sort(areas.begin(), areas.end(), [&](const Aimag *x, const Aimag *y) {
        return x->zone != y->zone ? x->zone < y->zone : collator.compare(U(x->name), U(y->name)) < 0;
    });
    // AREANUM is the 1-based position in this sorted order.
    for (int i = 0; i < areas.size(); ++i)
        w.Insert(QStringLiteral("LUMIRAREA"), Fields({"AREAKEY", "AREAGROUP", "AREANAME", "AREANUM"}),
                 {areas[i]->code, areas[i]->zone, U(areas[i]->name), i + 1});

    // The catalogue: a heading (no rows or columns: not a fillable form) and the three forms.
    w.Insert(QStringLiteral("LUMIRREPORT"),
             Fields({"REPORTKEY", "REPORTYEAR", "REPORTGROUP", "REPORTNAME", "REPORTROW", "REPORTCOL"}),
             {100, year, 0, U("Эрүүл мэндийн статистикийн тайлан"), 0, 0});
    // TITLETYPE 1 holds column titles and 2 holds row titles, each numbered from 1. A row with an
    // empty title gets no title row.
    for (const Form &f : forms) {
        w.Insert(QStringLiteral("LUMIRREPORT"),
                 Fields({"REPORTKEY", "REPORTYEAR", "REPORTGROUP", "REPORTNAME", "REPORTROW", "REPORTCOL"}),
                 {f.key, year, f.group, f.name, f.rows, f.cols});
        for (int c = 0; c < f.cols; ++c)
            w.Insert(QStringLiteral("LUMIRTITLE"),
                     Fields({"REPORTKEY", "TITLETYPE", "TITLENUM", "TITLESTR", "TITLEFRML"}),
                     {f.key, 1, c + 1, f.colTitles[c], f.colFormulas[c]});
        for (int r = 0; r < f.rows; ++r)
            if (!f.rowTitles[r].isEmpty())
                w.Insert(QStringLiteral("LUMIRTITLE"),
                         Fields({"REPORTKEY", "TITLETYPE", "TITLENUM", "TITLESTR", "TITLEFRML"}),
                         {f.key, 2, r + 1, f.rowTitles[r], f.rowFormulas[r]});
        ++summary.Forms;
    }

    const QStringList userFields =
        Fields({"USERKEY", "USERNAME", "USERPASS", "USERFULL", "USERADDR", "PERMISSION", "USEROWNER", "ORGKEY",
                "REGIONSA", "REGIONSS", "REGIONSH", "REGIONSD", "REGIONSL"});
    // Staff get hashed passwords; the units keep plain ones, as rows written before hashing do, so the first
    // login of each shows the change to a hash.
    for (const Staff &s : StaffUsers) {
        // Staff have ORGKEY 0 and no owner. REGIONSA holds their aimag and REGIONSL their level.
        w.Insert(QStringLiteral("LUMIRUSER"), userFields,
                 {U(s.key), U(s.login), HashPassword(U(s.password)), U(s.person), U(s.unit), s.permission, QString(), 0,
                  s.aimag, 0, 0, 0, s.level});
        ++summary.Users;
    }
    // Indexed directly by aimag code, which stays below 100. The count starts at 1 in each aimag,
    // so the Orkhon units are numbered 1 to 6 and the Darkhan-Uul units 1 to 6.
    QList<int> numberInAimag(100, 0);
    QStringList unitKeys;
    QList<int> unitNumbers;
    for (int i = 0; i < int(std::size(Units)); ++i) {
        const Unit &u = Units[i];
        const int number = ++numberInAimag[u.aimag];
        unitKeys << UnitKey(u, number);
        unitNumbers << number;
        // A unit user has permission 0 and is owned by its aimag's statistician. ORGKEY i + 1
        // points to the LUMIRORG row written next. REGIONSH holds the type, REGIONSD the number
        // within the aimag, and REGIONSL is 2.
        w.Insert(QStringLiteral("LUMIRUSER"), userFields,
                 {unitKeys.last(), U(u.login), U(UnitPassword), U(u.person), U(u.name), 0, OwnerKey(u.aimag), i + 1,
                  u.aimag, u.soum, u.type, number, 2});
        w.Insert(QStringLiteral("LUMIRORG"), Fields({"ORGKEY", "REGIONSA", "REGIONLVL", "ORGNAME"}),
                 {i + 1, u.aimag, 2, U(u.name)});
        ++summary.Users;
    }

    QList<int> sheetKey(forms.size(), 0);
    for (int i = 0; i < forms.size(); ++i)
        sheetKey[i] = Db.EventNextKey(ValueTableName(forms[i].key), QStringLiteral("SHEETKEY")) - 1;
    int statusKey = Db.EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("STATUSKEY")) - 1;
    QStringList valueFields = Fields(
        {"SHEETKEY", "USERKEY", "REPORTYEAR", "TITLESTR", "TITLENUM", "ORGKEY", "REAGIONSA", "REAGIONSS", "REAGIONSH"});
    for (const Report &rep : Reports) {
        const Form &f = forms[rep.form - 1];
        const Unit &u = Units[rep.unit];
        const QString key = unitKeys[rep.unit];
        w.Insert(
            QStringLiteral("LUMIRSTATUS"),
            Fields({"STATUSKEY", "USERKEY", "ORGKEY", "REPORTKEY", "REPORTYEAR", "REPORTNAME", "REPORTCOL", "REPORTROW",
                    "REPORTVALID", "CONFIRM", "ERRORMSG", "CREATED"}),
            {++statusKey, key, 1, f.key, year, f.name, f.cols, f.rows, rep.valid, rep.confirm, QString(), created});
        ++summary.Reports;
        if (rep.valid == 0)
            continue; // opened but never saved: the entry window makes its rows
        // Every generator draws from the one rng in Reports order, so changing that order changes
        // all later figures.
        Grid g = rep.form == 1 ? SmallValues(rng) : rep.form == 2 ? MediumValues(rng) : LargeValues(rng);
        if (rep.valid == 2)
            Spoil(g, rep.form);
        QStringList fields = valueFields;
        for (int c = 1; c <= f.cols; ++c)
            fields << ColumnFieldName(c);
        for (int r = 1; r <= f.rows; ++r) {
            // Untitled rows are stored under UntitledRowName(r).
            const QString title = f.rowTitles[r - 1].isEmpty() ? UntitledRowName(r) : f.rowTitles[r - 1];
            // As the entry window writes them: the unit's login values, REAGIONSH holding its unit number.
            QVariantList values = {++sheetKey[rep.form - 1], key, year, title, r, rep.unit + 1, u.aimag, u.soum,
                                   unitNumbers[rep.unit]};
            for (int c = 0; c < f.cols; ++c)
                values << g[r - 1][c];
            w.Insert(ValueTableName(f.key), fields, values);
            ++summary.ValueRows;
        }
    }
    // Only here do the regions, catalogue, users, statuses and values become visible, all
    // together.
    work.Commit();
    return summary;
}

} // namespace lumir
