// The data module's report operations on the entry side: the logged-in user's status rows, the reference
// lists, and one user's sheet of a form (opened, completed, written back). Rows that the system appends go to
// the server in one statement each time (one key read plus one multi-row insert), and lookups go through
// indexes instead of walks from the first row.

#include "AppDATA.h"
#include "report/EntryCheck.h"
#include "report/ReportNames.h"

#include "foundation/NolCore.h"
#include "schema/Schema.h"
#include "sql/BulkStatements.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <QDebug>
#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace lumir {

namespace {

QString Num(int Value)
{
    return QString::number(Value);
}

// A row for a dataset, its values put in the dataset's field order; fields not named stay NULL.
QVariantList RowFor(const Dataset &Target, const QList<std::pair<QString, QVariant>> &Values)
{
    QVariantList row(Target.FieldCount());
    for (const auto &[name, value] : Values) {
        const int f = Target.FieldIndex(name);
        if (f < 0)
            throw DataError(DataError::Kind::Usage, QStringLiteral("Өгөгдлийн багцад ийм талбар алга: ") + name);
        row[f] = value;
    }
    return row;
}

// Rows for a dataset from values given in the order of Fields.
QList<QVariantList> RowsFor(const Dataset &Target, const QStringList &Fields, const QList<QVariantList> &Values)
{
    QList<QVariantList> rows;
    rows.reserve(Values.size());
    for (const QVariantList &v : Values) {
        QList<std::pair<QString, QVariant>> named;
        for (int i = 0; i < Fields.size(); ++i)
            named.push_back({Fields[i], v[i]});
        rows.push_back(RowFor(Target, named));
    }
    return rows;
}

// The fields of a value table just created with Columns value fields, as a select would return them.
QList<DatasetField> ValueTableFields(int Columns)
{
    const QMetaType i(QMetaType::Int), t(QMetaType::QString), d(QMetaType::Double);
    QList<DatasetField> f = {
        {QStringLiteral("SHEETKEY"), i},  {QStringLiteral("USERKEY"), t},   {QStringLiteral("REPORTYEAR"), i},
        {QStringLiteral("TITLESTR"), t},  {QStringLiteral("TITLENUM"), i},  {QStringLiteral("ORGKEY"), i},
        {QStringLiteral("REAGIONSA"), i}, {QStringLiteral("REAGIONSS"), i}, {QStringLiteral("REAGIONSH"), i}};
    for (int c = 1; c <= Columns; ++c)
        f.push_back({ColumnFieldName(c), d});
    return f;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Status of the logged-in user's reports

bool TAppDB::ActionUserStatus()
{
    const OperationScope operation(m_session, "ActionUserStatus");
    if (!ServerActive())
        return false;
    const QString s = QuerySelect(QStringLiteral("LUMIRSTATUS"), QString(),
                                  QStringLiteral("REPORTYEAR=") + Num(VolYear) + QStringLiteral(" and USERKEY= '") +
                                      SqlEscape(m_core.AppUser().UserKey()) + QStringLiteral("'"),
                                  QStringLiteral("REPORTNAME collate ") + CanonicalNameCollation());
    if (!EventQueryOpen(m_status, QStringLiteral("LUMIRSTATUS"), s))
        return false;
    ActionBaseReport();
    EventStatusFill();
    m_status.First();
    return true;
}

bool TAppDB::EventStatusFill()
{
    if (!m_status.Active() || !m_report.Active())
        return true;
    const int keyField = m_status.FieldIndex(QStringLiteral("REPORTKEY"));
    const QString user = m_core.AppUser().UserKey();
    QDateTime created;

    m_session.RetryOnDuplicateKey(
        [&] {
            QSet<int> have;
            for (int r = 0; r < m_status.RecordCount(); ++r)
                have.insert(m_status.ValueAt(r, keyField).toInt());
            QList<int> forms;
            for (m_report.First(); !m_report.Eof(); m_report.Next()) {
                const int key = m_report.AsInteger(QStringLiteral("REPORTKEY"));
                if (!have.contains(key) && m_report.AsInteger(QStringLiteral("REPORTCOL")) > 0) {
                    forms << m_report.RecNo();
                    have.insert(key);
                }
            }
            if (forms.isEmpty())
                return;
            if (!created.isValid())
                created = ServerDate();
            int next = EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("STATUSKEY"));
            const QStringList fields = {
                QStringLiteral("STATUSKEY"), QStringLiteral("USERKEY"),    QStringLiteral("ORGKEY"),
                QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTNAME"),
                QStringLiteral("REPORTCOL"), QStringLiteral("REPORTROW"),  QStringLiteral("REPORTVALID"),
                QStringLiteral("CONFIRM"),   QStringLiteral("ERRORMSG"),   QStringLiteral("CREATED")};
            QList<QVariantList> values;
            for (int recNo : forms) {
                m_report.SetRecNo(recNo);
                values.push_back({next++, user, 1, m_report.AsInteger(QStringLiteral("REPORTKEY")), VolYear,
                                  m_report.AsString(QStringLiteral("REPORTNAME")),
                                  m_report.AsInteger(QStringLiteral("REPORTCOL")),
                                  m_report.AsInteger(QStringLiteral("REPORTROW")), 0, 0, QString(), created});
            }
            // A reading visit lists the forms not yet entered without storing their rows.
            if (!m_readOnly)
                for (const auto &group : SplitRows(values))
                    SendBulk(
                        [&](SqlEngine e) { return MultiRowInsert(e, QStringLiteral("LUMIRSTATUS"), fields, group); });
            m_status.AppendStored(RowsFor(m_status, fields, values));
        },
        [&] { m_status.Refresh(); });
    return true;
}

bool TAppDB::BaseReportStatus(int ValueReport, int ValueOk)
{
    const OperationScope operation(m_session, "BaseReportStatus");
    const QString s = QueryUpdate(QStringLiteral("LUMIRSTATUS"), QStringLiteral("REPORTVALID = ") + Num(ValueOk),
                                  QStringLiteral("USERKEY = '") + SqlEscape(m_core.AppUser().UserKey()) +
                                      QStringLiteral("' and REPORTKEY =") + Num(ValueReport) +
                                      QStringLiteral(" and REPORTYEAR =") + Num(VolYear));
    if (!ServerActive())
        return false;
    // Exactly the user's one status row of the form and year: none, and the result would be reported as
    // stored without being anywhere; several, and one save would speak for reports it did not write.
    const qint64 found = EventSqlChange(s);
    if (found == 0)
        throw DataError(
            DataError::Kind::Statement,
            QStringLiteral("Тайлангийн төлөвийн мөр өгөгдлийн санд олдсонгүй; шалгалтын дүнг хадгалсангүй."));
    if (found != 1)
        throw DataError(
            DataError::Kind::Statement,
            QStringLiteral("Тайлангийн төлөвийн мөр давхардсан байна (%1 мөр); шалгалтын дүнг хадгалсангүй.")
                .arg(found));
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Reference lists

bool TAppDB::ActionBaseReport()
{
    SetServerActive(true);
    if (!ServerActive() || !TableFind(QStringLiteral("LUMIRREPORT")))
        return false;
    const QString s =
        QuerySelect(QStringLiteral("LUMIRREPORT"), QString(), QStringLiteral("REPORTYEAR=") + Num(VolYear),
                    QStringLiteral("REPORTGROUP, REPORTNAME collate ") + CanonicalNameCollation());
    return EventQueryOpen(m_report, QStringLiteral("LUMIRREPORT"), s);
}

const ReportInfo &TAppDB::Sheet()
{
    VolSheet.SetKey(m_report.AsInteger(QStringLiteral("REPORTKEY")));
    VolSheet.SetTitle(m_report.AsString(QStringLiteral("REPORTNAME")));
    VolSheet.SetRow(m_report.AsInteger(QStringLiteral("REPORTROW")));
    VolSheet.SetColumn(m_report.AsInteger(QStringLiteral("REPORTCOL")));
    return VolSheet;
}

bool TAppDB::BaseReportTitle(int ValueReport, int ValueType)
{
    // Only the form's titles of that kind: the table holds every form's, and each open, check and save reads
    // them, so reading all of them made every unit's save pay for the whole catalogue.
    if (!EventQueryOpen(m_title, QStringLiteral("LUMIRTITLE"),
                        QuerySelect(QStringLiteral("LUMIRTITLE"), QString(),
                                    QStringLiteral("REPORTKEY=") + Num(ValueReport) +
                                        QStringLiteral(" and TITLETYPE=") + Num(ValueType),
                                    QStringLiteral("REPORTKEY, TITLETYPE, TITLENUM"))))
        return false;
    m_title.SetFiltered(false);
    m_title.SetFilter(QStringLiteral("REPORTKEY =") + Num(ValueReport) + QStringLiteral(" and TITLETYPE=") +
                      Num(ValueType));
    m_title.SetFiltered(true);
    m_title.First();
    return true;
}

bool TAppDB::EventListOpen(Dataset &Query, const QString &Table, const QString &Order)
{
    SetServerActive(true);
    if (!ServerActive())
        return false;
    // Two spaces before collate, as the sort texts of these lists have always carried them.
    return EventQueryOpen(Query, Table,
                          QuerySelectAll(Table, Order + QStringLiteral("  collate ") + CanonicalNameCollation()));
}

bool TAppDB::ActionBaseRegion()
{
    return EventListOpen(m_region, QStringLiteral("LUMIRREGION"), QStringLiteral("REGIONSA, REGIONNODE, REGIONNAME"));
}

bool TAppDB::BaseReportRegion()
{
    if (!m_region.Active())
        ActionBaseRegion();
    m_region.SetFiltered(false);
    if (m_region.Active() && m_core.LoginAimag > 0) {
        m_region.SetFilter(QStringLiteral("REGIONSA=") + Num(m_core.LoginAimag) + QStringLiteral(" and REGIONSS>0"));
        m_region.SetFiltered(true);
    }
    if (m_region.Active())
        m_region.Refresh();
    m_region.First();
    return true;
}

bool TAppDB::ActionBaseArea(int)
{
    return EventListOpen(m_area, QStringLiteral("LUMIRAREA"), QStringLiteral("AREAGROUP, AREANAME"));
}

bool TAppDB::ActionBaseOrganization()
{
    return EventListOpen(m_org, QStringLiteral("LUMIRORG"), QStringLiteral("REGIONSA, REGIONLVL, ORGNAME"));
}

// ---------------------------------------------------------------------------------------------------------
// One user's sheet of one form

bool TAppDB::BaseReportOpen(const ReportInfo &ValueReport, const QString &ValueUser)
{
    const OperationScope operation(m_session, "BaseReportOpen");
    return EventReportOpen(ValueReport, ValueUser, true);
}

bool TAppDB::EventReportOpen(const ReportInfo &ValueReport, const QString &ValueUser, bool WithValues)
{
    VolSheet.Assign(&ValueReport);
    const QString t = ValueTableName(VolSheet.Key());
    if (!m_core.AppUser().UserLog())
        return false;
    if (!TableFind(t)) {
        if (m_readOnly)
            m_emptyTable = TextUpper(t); // nothing stored yet: the sheet reads as empty and nothing is made
        else
            EventReportTableCreate(t);
    }
    if (m_emptyTable == TextUpper(t) || TableFind(t)) {
        BaseReportTitle(VolSheet.Key(), 2);
        if (EventSheetOpen(t, ValueUser, WithValues))
            return EventSheetFill(t, ValueUser.isEmpty());
    }
    return false;
}

void TAppDB::EnsureValueTable(const ReportInfo &ValueReport)
{
    const OperationScope operation(m_session, "EnsureValueTable");
    if (m_readOnly || !m_core.AppUser().UserLog() || m_session.InTransaction() || !ServerActive())
        return;
    const QString t = ValueTableName(ValueReport.Key());
    if (TableFind(t))
        return;
    VolSheet.Assign(&ValueReport);
    EventReportTableCreate(t);
}

QString TAppDB::EventColumnList(int n)
{
    return ValueTableColumns(n);
}

bool TAppDB::EventReportTableCreate(const QString &Table)
{
    if (!ServerActive() || Table.isEmpty())
        return false;
    RequireSqlIdentifier(Table);
    try {
        EventSqlRun(ValueTableCreateStatement(Table, VolSheet.Column()), false);
    } catch (const DataError &) {
        // Another client may have created the table a moment before; then it is there and all is well.
        if (TableFind(Table))
            return true;
        throw;
    }
    // One row per user, year and row number: what the system has always kept by itself, now also kept by
    // the server when two clients append at the same moment.
    QString why;
    if (!EventValueIndexCreate(Table, &why))
        throw DataError(DataError::Kind::Statement, why);
    m_knownTables.insert(TextUpper(Table));
    m_emptyTable = TextUpper(Table);
    return TableFind(Table);
}

bool TAppDB::EventValueIndexCreate(const QString &Table, QString *Why)
{
    try {
        EventSqlRun(ValueTableIndexStatement(Table), false);
        return true;
    } catch (const DataError &e) {
        if (e.ErrorKind() == DataError::Kind::ConnectionLost)
            throw;
        if (EventIndexFind(Table, ValueTableIndexName(Table)))
            return true;
        if (Why)
            *Why = e.Message();
        return false;
    }
}

void TAppDB::EventValueIndexEnsure(const QString &Table)
{
    RequireSqlIdentifier(Table);
    if (EventIndexFind(Table, ValueTableIndexName(Table)))
        return;
    // Rows the index would refuse may be there already (doubled rows of one user): the table is then used as
    // it is, and the administrator is told by the log.
    QString why;
    if (!EventValueIndexCreate(Table, &why))
        qWarning().noquote() << QStringLiteral("%1 хүснэгтийн мөрийн индексийг үүсгэж чадсангүй: %2").arg(Table, why);
}

bool TAppDB::EventSheetOpen(const QString &Table, const QString &User, bool WithValues)
{
    const QString u = User.isEmpty() ? m_core.AppUser().UserKey() : User;
    if (!ServerActive() || Table.isEmpty())
        return false;
    RequireSqlIdentifier(Table);
    if (m_sheet.Active())
        m_sheet.Close();
    const QList<DatasetField> fixed = ValueTableFields(0);
    QStringList names;
    for (const DatasetField &f : fixed)
        names << f.Name;
    const QString s = QuerySelect(Table, WithValues ? QString() : names.join(QStringLiteral(", ")),
                                  QStringLiteral("REPORTYEAR=") + Num(VolYear) + QStringLiteral(" and USERKEY='") +
                                      SqlEscape(u) + QStringLiteral("'"),
                                  QStringLiteral("TITLENUM"));
    if (m_emptyTable == TextUpper(Table)) {
        // Created a moment ago by this module: there is nothing to read yet, and the trip is saved.
        m_sheet.SetSource(this, s);
        m_sheet.SetTable(Table, KeyFieldsOf(Table));
        m_sheet.Load(WithValues ? ValueTableFields(VolSheet.Column()) : fixed, {});
        return true;
    }
    return EventQueryOpen(m_sheet, Table, s);
}

void TAppDB::EventRowNamesClear()
{
    VolRowName = QStringList(ReportInfo::MaxRows + 1);
}

bool TAppDB::EventRowNamesRead()
{
    EventRowNamesClear();
    if (!m_title.Active())
        return false;
    const int num = m_title.FieldIndex(QStringLiteral("TITLENUM"));
    const int str = m_title.FieldIndex(QStringLiteral("TITLESTR"));
    for (int r = 0; r < m_title.RecordCount(); ++r) {
        const int n = m_title.ValueAt(r, num).toInt();
        if (RangeCheck(n, 1, VolSheet.Row()))
            VolRowName[n] = m_title.ValueAt(r, str).toString();
    }
    return true;
}

bool TAppDB::EventSheetFill(const QString &Table, bool Own)
{
    const bool a = EventRowNamesRead();
    if (!a || !m_sheet.Active())
        return a;
    for (int r = 1; r <= VolSheet.Row(); ++r)
        if (VolRowName[r].isEmpty())
            VolRowName[r] = UntitledRowName(r);
    if (!Own || m_readOnly) {
        if (m_readOnly)
            m_emptyTable.clear();
        return a;
    }

    const QStringList fields = {QStringLiteral("SHEETKEY"),  QStringLiteral("USERKEY"),   QStringLiteral("REPORTYEAR"),
                                QStringLiteral("TITLESTR"),  QStringLiteral("TITLENUM"),  QStringLiteral("ORGKEY"),
                                QStringLiteral("REAGIONSA"), QStringLiteral("REAGIONSS"), QStringLiteral("REAGIONSH")};
    const QString user = m_core.AppUser().UserKey();
    const int numField = m_sheet.FieldIndex(QStringLiteral("TITLENUM"));
    m_session.RetryOnDuplicateKey(
        [&] {
            QSet<int> have;
            for (int r = 0; r < m_sheet.RecordCount(); ++r)
                have.insert(m_sheet.ValueAt(r, numField).toInt());
            QList<int> missing;
            for (int r = 1; r <= VolSheet.Row(); ++r)
                if (!have.contains(r))
                    missing << r;
            if (missing.isEmpty())
                return;
            // A table this module has just created is empty, so its first key is 1 without asking; should
            // another client have been quicker, the insert meets a duplicate key and the key is read then.
            int next = m_emptyTable == TextUpper(Table) ? 1 : EventNextKey(Table, QStringLiteral("SHEETKEY"));
            m_emptyTable.clear();
            QList<QVariantList> values;
            for (int r : missing)
                values.push_back({next++, user, VolYear, VolRowName[r], r, m_core.LoginOrgKey, m_core.LoginAimag,
                                  m_core.LoginSoum, m_core.LoginUnitNum});
            for (const auto &group : SplitRows(values))
                SendBulk([&](SqlEngine e) { return MultiRowInsert(e, Table, fields, group); });
            m_sheet.AppendStored(RowsFor(m_sheet, fields, values));
        },
        [&] {
            m_emptyTable.clear();
            m_sheet.Refresh();
        });
    m_sheet.First();
    return a;
}

int TAppDB::BaseSheetWrite()
{
    const OperationScope operation(m_session, "BaseSheetWrite");
    if (!m_sheet.Active() || !m_sheet.Modified())
        return 0;
    SheetRows rows;
    QList<int> fixed, numbers;
    for (int f = 0; f < m_sheet.FieldCount(); ++f) {
        const QString name = m_sheet.FieldName(f);
        const bool number = TextUpper(name).startsWith(QStringLiteral("COLUMN"));
        (number ? rows.NumberFields : rows.Fields) << name;
        (number ? numbers : fixed) << f;
    }
    const QList<QVariantList> modified = m_sheet.ModifiedRows();
    rows.Numbers.reserve(std::size_t(modified.size()) * std::size_t(numbers.size()));
    for (const QVariantList &row : modified) {
        QVariantList values;
        for (int f : fixed)
            values << row[f];
        rows.Fixed << values;
        // Values are numbers; an engine that handed a field back as text gets a number again.
        for (int f : numbers) {
            const double v = row[f].isNull() ? std::nan("") : row[f].toDouble();
            if (!row[f].isNull() && !std::isfinite(v))
                RequireFinite(v);
            rows.Numbers.push_back(v);
        }
    }
    EventSheetStore(m_sheet.Table(), rows);
    m_sheet.ClearModified();
    return int(rows.Size());
}

int TAppDB::BaseSheetSave(const ReportInfo &ValueReport, const EntryGrid &Values)
{
    const OperationScope operation(m_session, "BaseSheetSave");
    if (Values.Rows() != ValueReport.Row() || Values.Columns() != ValueReport.Column())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Утгын хүснэгтийн хэмжээ маягтынхтай таарахгүй байна."));
    // The form may have been made smaller since the window opened it: values beyond its new size would be
    // stored where no window shows them. Its size is read again within the save's transaction, under a shared
    // lock of the catalogue row on a server, so an editor's change either waits for this save or is seen here;
    // shared, because the units saving the same form at once must not wait for one another.
    if (ServerActive()) {
        QString read = QuerySelect(QStringLiteral("LUMIRREPORT"), QStringLiteral("REPORTROW, REPORTCOL"),
                                   QStringLiteral("REPORTKEY=") + Num(ValueReport.Key()) +
                                       QStringLiteral(" and REPORTYEAR=") + Num(VolYear),
                                   QString());
        if (m_session.Engine() == SqlEngine::MariaDB)
            read += QStringLiteral(" lock in share mode");
        if (EventSqlRun(read, true) && !m_queryView.IsEmpty()) {
            m_queryView.First();
            const int rows = m_queryView.AsInteger(QStringLiteral("REPORTROW"));
            const int columns = m_queryView.AsInteger(QStringLiteral("REPORTCOL"));
            if (rows < ValueReport.Row() || columns < ValueReport.Column())
                throw DataError(DataError::Kind::Usage,
                                QStringLiteral("Маягтын хэмжээ нээснээс хойш %1 мөр, %2 багана болж өөрчлөгдсөн. "
                                               "Тайланг хаагаад дахин нээнэ үү.")
                                    .arg(rows)
                                    .arg(columns));
        }
    }
    // The values need not be read: the save replaces every one of them. What is read is where each row
    // stands (its key and fixed fields), and which value fields the table has.
    if (!EventReportOpen(ValueReport, QString(), false))
        return -1;
    const QString table = m_sheet.Table();
    int &have = m_valueFields[TextUpper(table)];
    if (have < ValueReport.Column())
        have = EventValueColumns(table);
    const int columns = std::min(have, ValueReport.Column());
    // A table narrower than its form (widened elsewhere than in the form editor, which grows the table) has
    // nowhere to keep the values of the columns it lacks: rather than lose them, nothing is saved.
    for (int r = 1; r <= ValueReport.Row(); ++r)
        for (int c = columns + 1; c <= ValueReport.Column(); ++c)
            if (!Values.IsEmpty(r, c))
                throw DataError(DataError::Kind::Usage,
                                QStringLiteral("Маягтын утгын хүснэгт %1 баганатай тул %2-р баганын утгыг хадгалах "
                                               "газаргүй. Маягтыг засах цонхонд хадгалбал хүснэгт томорно.")
                                    .arg(columns)
                                    .arg(c));
    SheetRows rows;
    for (int f = 0; f < m_sheet.FieldCount(); ++f)
        rows.Fields << m_sheet.FieldName(f);
    for (int c = 1; c <= columns; ++c)
        rows.NumberFields << ColumnFieldName(c);

    // Each row of the form is the first record stored for its number; records of other numbers, or
    // doubled ones, stay as they are.
    const int num = m_sheet.FieldIndex(QStringLiteral("TITLENUM"));
    std::vector<bool> written(std::size_t(ValueReport.Row()) + 1, false);
    rows.Fixed.reserve(m_sheet.RecordCount());
    rows.Numbers.reserve(std::size_t(m_sheet.RecordCount()) * std::size_t(columns));
    for (int i = 0; i < m_sheet.RecordCount(); ++i) {
        const int r = m_sheet.ValueAt(i, num).toInt();
        if (r < 1 || r > ValueReport.Row() || written[std::size_t(r)])
            continue;
        written[std::size_t(r)] = true;
        QVariantList fixed;
        fixed.reserve(m_sheet.FieldCount());
        for (int f = 0; f < m_sheet.FieldCount(); ++f)
            fixed << m_sheet.ValueAt(i, f);
        rows.Fixed.push_back(std::move(fixed));
        for (int c = 1; c <= columns; ++c) {
            const double v = Values.Value(r, c);
            if (!std::isfinite(v) && !Values.IsEmpty(r, c))
                RequireFinite(v);
            rows.Numbers.push_back(Values.IsEmpty(r, c) ? std::nan("") : v);
        }
    }
    if (rows.Size() == 0)
        return 0;
    EventSheetStore(table, rows);
    return int(rows.Size());
}

void TAppDB::EventSheetStore(const QString &Table, const SheetRows &Rows)
{
    for (const QVariantList &row : Rows.Fixed)
        for (const QVariant &v : row)
            RequireFinite(v);
    // Where the engine's client binds arrays, the rows go as binary values in one execution.
    RequireServer();
    qint64 found = 0;
    if (m_session.BulkStore(Table, QStringLiteral("SHEETKEY"), Rows, found)) {
        if (found < Rows.Size())
            throw DataError(DataError::Kind::Statement,
                            QStringLiteral("Хадгалах мөрийн зарим нь өгөгдлийн санд "
                                           "олдсонгүй; өөр хэрэглэгч өөрчилсөн байж магадгүй."));
        return;
    }

    const QStringList fields = Rows.AllFields();
    const auto groups = SplitRows(Rows.WholeRows());
    // A sheet too large for one statement is written in one transaction, so it arrives whole or not at all.
    std::optional<Transaction> transaction;
    if (groups.size() > 1)
        transaction.emplace(*this);
    for (const auto &group : groups)
        SendBulk([&](SqlEngine e) {
            return MultiRowUpsert(e, Table, QStringLiteral("SHEETKEY"), fields, Rows.NumberFields, group);
        });
    if (transaction)
        transaction->Commit();
}

} // namespace lumir
