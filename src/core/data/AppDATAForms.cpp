// The data module's catalogue operations: new forms and headings, editing a form's row, size and titles,
// and opening a new year. Forms come from the ministry and change every year, so an administrator keeps the
// catalogue in the program instead of writing SQL by hand. A change reaches the database whole or not at all,
// and no change may leave stored values where the form no longer shows them.

#include "AppDATA.h"

#include "Audit.h"
#include "ReportApproval.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/BulkStatements.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <QScopeGuard>
#include <QSqlQuery>

namespace lumir {

namespace {

QString Num(int Value)
{
    return QString::number(Value);
}

const QString NotEditor = QStringLiteral("Тайлангийн маягтыг зөвхөн 9-р түвшний эрхтэй хэрэглэгч өөрчилнө.");

QString ProblemsText(const std::vector<FormProblem> &Problems)
{
    QStringList lines;
    for (const FormProblem &p : Problems)
        lines << p.Message;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool TAppDB::CatalogueEditor() const
{
    const TSarvikDataUser &user = m_core.AppUser();
    bool ok = false;
    return user.UserLog() && user.Permission().trimmed().toInt(&ok) == 9 && ok;
}

int TAppDB::EventValueColumns(const QString &Table)
{
    if (!TableFind(Table))
        return 0;
    RequireSqlIdentifier(Table);
    if (!EventSqlRun(QStringLiteral("select * from ") + Table + QStringLiteral(" where 1=0"), true))
        return 0;
    int n = 0;
    for (int f = 0; f < m_queryView.FieldCount(); ++f)
        if (TextUpper(m_queryView.FieldName(f)).startsWith(QStringLiteral("COLUMN")))
            ++n;
    return n;
}

bool TAppDB::BaseFormRead(int Key, int Year, FormDefinition &Form)
{
    if (!ServerActive())
        return false;
    const int year = Year > 0 ? Year : VolYear;
    if (!EventSqlRun(
            QuerySelect(QStringLiteral("LUMIRREPORT"), QString(),
                        QStringLiteral("REPORTKEY=") + Num(Key) + QStringLiteral(" and REPORTYEAR=") + Num(year),
                        QString()),
            true) ||
        m_queryView.IsEmpty())
        return false;
    m_queryView.First();
    Form = FormDefinition();
    Form.Key = Key;
    Form.Year = year;
    Form.Group = m_queryView.AsInteger(QStringLiteral("REPORTGROUP"));
    Form.Name = m_queryView.AsString(QStringLiteral("REPORTNAME"));
    Form.Resize(RangeLimit(m_queryView.AsInteger(QStringLiteral("REPORTROW")), 0, ReportInfo::MaxRows),
                RangeLimit(m_queryView.AsInteger(QStringLiteral("REPORTCOL")), 0, ReportInfo::MaxColumns));
    if (!EventSqlRun(QuerySelect(QStringLiteral("LUMIRTITLE"), QString(), QStringLiteral("REPORTKEY=") + Num(Key),
                                 QStringLiteral("TITLETYPE, TITLENUM")),
                     true))
        return true;
    for (m_queryView.First(); !m_queryView.Eof(); m_queryView.Next()) {
        const int type = m_queryView.AsInteger(QStringLiteral("TITLETYPE"));
        const int num = m_queryView.AsInteger(QStringLiteral("TITLENUM"));
        const FormulaOf kind = type == 1 ? FormulaOf::Column : FormulaOf::Row;
        if ((type != 1 && type != 2) || num < 1 || num > (type == 1 ? Form.Columns : Form.Rows))
            continue; // a title outside the form is not part of it
        FormTitle &t = Form.Title(kind, num);
        t.Text = m_queryView.AsString(QStringLiteral("TITLESTR"));
        t.Formula = m_queryView.AsString(QStringLiteral("TITLEFRML"));
    }
    return true;
}

int TAppDB::BaseFormReportsBeyond(int Key, int Rows, int Columns)
{
    const QString table = ValueTableName(Key);
    const int have = EventValueColumns(table);
    if (have == 0)
        return 0;
    // Saving writes 0 for an empty cell, so only values other than 0 (and not NULL) are lost by a cut.
    const auto holds = [](int c) { return ColumnFieldName(c) + QStringLiteral(" <> 0"); };
    QStringList rowValue, beyond;
    for (int c = 1; c <= have; ++c)
        rowValue << holds(c);
    beyond << QStringLiteral("(TITLENUM > ") + Num(Rows) + QStringLiteral(" and (") +
                  rowValue.join(QStringLiteral(" or ")) + QStringLiteral("))");
    for (int c = Columns + 1; c <= have; ++c)
        beyond << holds(c);
    const QString s = QStringLiteral("select count(*) as REPORTS from (select distinct USERKEY, REPORTYEAR from ") +
                      table + QStringLiteral(" where ") + beyond.join(QStringLiteral(" or ")) +
                      QStringLiteral(") as CUT");
    if (!EventSqlRun(s, true) || m_queryView.IsEmpty())
        return 0;
    m_queryView.First();
    return m_queryView.AsInteger(QStringLiteral("REPORTS"));
}

bool TAppDB::EventFormWrite(const FormDefinition &Form, bool Insert)
{
    const QStringList catalogue = {QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                   QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")};
    const QVariantList values = {Form.Group, TextTrim(Form.Name), Form.Rows, Form.Columns};
    if (Insert)
        Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                 QStringList{QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR")} + catalogue,
                                 QVariantList{Form.Key, Form.Year} + values));
    else
        Write(RowUpdateStatement(QStringLiteral("LUMIRREPORT"), catalogue, values,
                                 {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR")}, {Form.Key, Form.Year}));

    // The titles belong to the key, so they are replaced as a whole.
    EventSqlRun(QStringLiteral("delete from LUMIRTITLE where REPORTKEY=") + Num(Form.Key), false);
    const QStringList fields = {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
                                QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")};
    QList<QVariantList> rows;
    for (const FormulaOf kind : {FormulaOf::Column, FormulaOf::Row}) {
        const auto &titles = kind == FormulaOf::Column ? Form.ColumnTitles : Form.RowTitles;
        for (std::size_t i = 0; i < titles.size(); ++i)
            rows.push_back({Form.Key, kind == FormulaOf::Column ? 1 : 2, int(i) + 1, TextTrim(titles[i].Text),
                            TextTrim(titles[i].Formula)});
    }
    for (const auto &group : SplitRows(rows))
        SendBulk([&](SqlEngine e) { return MultiRowInsert(e, QStringLiteral("LUMIRTITLE"), fields, group); });

    // The units' status rows carry the name and size the report window opens the form with.
    EventSqlRun(QueryUpdate(QStringLiteral("LUMIRSTATUS"),
                            QStringLiteral("REPORTNAME = '") + SqlEscape(TextTrim(Form.Name)) +
                                QStringLiteral("', REPORTROW = ") + Num(Form.Rows) + QStringLiteral(", REPORTCOL = ") +
                                Num(Form.Columns),
                            QStringLiteral("REPORTKEY =") + Num(Form.Key) + QStringLiteral(" and REPORTYEAR =") +
                                Num(Form.Year)),
                false);
    return true;
}

bool TAppDB::EventFormAccepted(FormDefinition &Form, QString &Why)
{
    if (!CatalogueEditor()) {
        Why = NotEditor;
        return false;
    }
    Form.Year = Form.Year > 0 ? Form.Year : VolYear;
    Form.Resize(Form.Rows, Form.Columns);
    if (const auto problems = ValidateForm(Form); !problems.empty()) {
        Why = ProblemsText(problems);
        return false;
    }
    if (!ServerActive() || !TableFind(QStringLiteral("LUMIRREPORT"))) {
        Why = QStringLiteral("Тайлангийн файл шалгана уу.");
        return false;
    }
    if (!AuditReady(*this)) {
        Why = AuditMissingText();
        return false;
    }
    return true;
}

bool TAppDB::ActionFormCreate(FormDefinition &Form, QString &Why)
{
    FormDefinition form = Form;
    form.Key = 1; // chosen below; a valid placeholder for the checks
    if (!EventFormAccepted(form, Why))
        return false;
    m_session.RetryOnDuplicateKey(
        [&] {
            int key = EventNextKey(QStringLiteral("LUMIRREPORT"), QStringLiteral("REPORTKEY"));
            // A value table left behind by a form removed by hand must not hand its values to the new form.
            while (key <= FormDefinition::MaxKey && TableFind(ValueTableName(key)))
                ++key;
            if (key > FormDefinition::MaxKey)
                throw DataError(DataError::Kind::Usage,
                                QStringLiteral("Тайлангийн түлхүүр дууссан байна (999999 хүртэл)."));
            form.Key = key;
            Transaction transaction(*this);
            EventFormWrite(form, true);
            WriteAudit(*this, AuditAction::Form, form.Key, form.Year, QString(),
                       QStringLiteral("нэмсэн: ") + form.Name);
            transaction.Commit();
        },
        [] {});
    Form = form;
    return true;
}

bool TAppDB::BaseFormSave(const FormDefinition &Form, QString &Why, int *Marked)
{
    FormDefinition form = Form;
    if (!EventFormAccepted(form, Why))
        return false;
    if (form.Key < 1) {
        Why = QStringLiteral("Тайлангийн түлхүүр 1 ... 999999 байна.");
        return false;
    }
    // The confirmed reports are checked against the changed form, and a database without the column for
    // their marks would let one that fails it stand as correct.
    if (!FormChangeMarksReady(*this)) {
        Why = QStringLiteral("Өгөгдлийн сан шинэчлэгдээгүй байна (LUMIRSTATUS.FORMCHANGED багана алга) тул маягтыг "
                             "хадгалсангүй. Администратор «lumir-cli db init» ажиллуулна уу.");
        return false;
    }
    const QString table = ValueTableName(form.Key);
    int have = 0, lost = 0;
    {
        // The checks only read: finding the value table for the first time on this connection must not mend
        // its row index here (TableFind does, for a writing connection), or a refused cut would still change
        // the database. The index is made sure of below, once the change is accepted.
        const bool readOnly = m_readOnly;
        m_readOnly = true;
        const auto restore = qScopeGuard([&] { m_readOnly = readOnly; });
        have = EventValueColumns(table);
        if (have > 0)
            lost = BaseFormReportsBeyond(form.Key, form.Rows, form.Columns);
    }
    if (have > 0) {
        if (lost > 0) {
            Why = QStringLiteral("Маягтыг ") + Num(form.Rows) + QStringLiteral(" мөр, ") + Num(form.Columns) +
                  QStringLiteral(" багана болгож багасгавал ") + Num(lost) +
                  QStringLiteral(" хадгалсан тайлангийн утга алдагдана. Хэмжээг өөрчилсөнгүй.");
            return false;
        }
        if (!m_readOnly)
            EventValueIndexEnsure(table);
        // The table grows first: some servers end a transaction at a change of a table's shape, and fields
        // the catalogue does not use yet harm nothing should the save below fail.
        if (form.Columns > have) {
            RequireServer();
            for (const QString &s : ValueTableAddColumns(m_session.Engine(), table, have + 1, form.Columns))
                m_session.Send(s, {}, false, true);
        }
    }
    const bool insert = !EventSqlRun(QuerySelect(QStringLiteral("LUMIRREPORT"), QStringLiteral("REPORTKEY"),
                                                 QStringLiteral("REPORTKEY=") + Num(form.Key) +
                                                     QStringLiteral(" and REPORTYEAR=") + Num(form.Year),
                                                 QString()),
                                     true) ||
                        m_queryView.IsEmpty();
    Transaction transaction(*this);
    EventFormWrite(form, insert);
    WriteAudit(*this, AuditAction::Form, form.Key, form.Year, QString(),
               QStringLiteral("%1: %2 (%3 мөр, %4 багана)")
                   .arg(insert ? QStringLiteral("нэмсэн") : QStringLiteral("зассан"), form.Name)
                   .arg(form.Rows)
                   .arg(form.Columns));
    // A confirmed report that the changed formulas fail is marked for its statistics user.
    const int marked = RecheckConfirmedReports(*this, form.Key);
    transaction.Commit();
    if (Marked)
        *Marked = marked;
    return true;
}

bool TAppDB::ActionYearCopy(int From, int To, YearCopyResult &Result, QString &Why)
{
    Result = {};
    if (!CatalogueEditor()) {
        Why = NotEditor;
        return false;
    }
    // A mistyped year would open a catalogue nobody can ever reach from the program.
    for (const int year : {From, To})
        if (year < FirstCatalogueYear || year > LastCatalogueYear) {
            Why = QStringLiteral("%1 гэсэн он буруу: он %2-%3 хооронд байна.")
                      .arg(year)
                      .arg(FirstCatalogueYear)
                      .arg(LastCatalogueYear);
            return false;
        }
    if (From == To) {
        Why = QStringLiteral("Хуулах хоёр он өөр байх ёстой.");
        return false;
    }
    if (!ServerActive() || !TableFind(QStringLiteral("LUMIRREPORT"))) {
        Why = QStringLiteral("Тайлангийн файл шалгана уу.");
        return false;
    }
    if (!AuditReady(*this)) {
        Why = AuditMissingText();
        return false;
    }
    const auto yearRows = [&](int Year) {
        EventSqlRun(QuerySelect(QStringLiteral("LUMIRREPORT"), QString(), QStringLiteral("REPORTYEAR=") + Num(Year),
                                QStringLiteral("REPORTGROUP, REPORTKEY")),
                    true);
        QList<QVariantList> rows;
        for (m_queryView.First(); !m_queryView.Eof(); m_queryView.Next())
            rows.push_back({m_queryView.AsInteger(QStringLiteral("REPORTKEY")), To,
                            m_queryView.AsInteger(QStringLiteral("REPORTGROUP")),
                            m_queryView.AsString(QStringLiteral("REPORTNAME")),
                            m_queryView.AsInteger(QStringLiteral("REPORTROW")),
                            m_queryView.AsInteger(QStringLiteral("REPORTCOL"))});
        return rows;
    };
    QSet<int> present;
    for (const QVariantList &r : yearRows(To))
        present.insert(r[0].toInt());
    QList<QVariantList> copy;
    for (const QVariantList &r : yearRows(From)) {
        const QString name = r[0].toString() + QLatin1Char(' ') + r[3].toString();
        if (present.contains(r[0].toInt())) {
            Result.Present << name;
        } else {
            copy.push_back(r);
            Result.Copied << name;
        }
    }
    if (copy.isEmpty())
        return true;
    const QStringList fields = {QStringLiteral("REPORTKEY"),   QStringLiteral("REPORTYEAR"),
                                QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                QStringLiteral("REPORTROW"),   QStringLiteral("REPORTCOL")};
    Transaction transaction(*this);
    for (const auto &group : SplitRows(copy))
        SendBulk([&](SqlEngine e) { return MultiRowInsert(e, QStringLiteral("LUMIRREPORT"), fields, group); });
    WriteAudit(*this, AuditAction::Form, 0, To, QString(),
               QStringLiteral("%1 оноос хуулсан: %2 маягт").arg(From).arg(copy.size()));
    transaction.Commit();
    return true;
}

} // namespace lumir
