// The data module's read of last year's values beside this year's.

#include "AppDATA.h"
#include "report/EntryCheck.h"
#include "report/ReportNames.h"

#include "engine/SqlSession.h"
#include "schema/Schema.h"
#include "sql/SqlText.h"

#include <algorithm>

namespace lumir {

namespace {

// The one statement of last year's values: last year's form size rides along with the rows, so the whole read
// stays one round trip. Only the cells this year's form has are read: no others are compared or shown.
QString PreviousValuesStatement(const QString &Table, int Year, const ReportInfo &Form, const QString &User)
{
    RequireSqlIdentifier(Table);
    const QString year = QString::number(Year - 1);
    const QString catalogue = QStringLiteral("(select %1 from LUMIRREPORT where REPORTKEY=") +
                              QString::number(Form.Key()) + QStringLiteral(" and REPORTYEAR=") + year +
                              QStringLiteral(") as %2");
    QString fields = QStringLiteral("TITLENUM, ") +
                     catalogue.arg(QStringLiteral("REPORTROW"), QStringLiteral("PREVIOUSROWS")) + QStringLiteral(", ") +
                     catalogue.arg(QStringLiteral("REPORTCOL"), QStringLiteral("PREVIOUSCOLUMNS"));
    for (int c = 1; c <= Form.Column(); ++c)
        fields += QStringLiteral(", ") + ColumnFieldName(c);
    return QStringLiteral("select ") + fields + QStringLiteral(" from ") + Table +
           QStringLiteral(" where REPORTYEAR=") + year + QStringLiteral(" and USERKEY='") + SqlEscape(User) +
           QStringLiteral("' order by TITLENUM");
}

// Reads the statement's rows into a grid, row by row: on the largest form this is as many values as this
// year's sheet.
std::optional<EntryGrid> StreamPreviousValues(SqlSession &Session, const QString &Text, const ReportInfo &Form)
{
    std::optional<EntryGrid> values;
    std::vector<bool> seen;
    Session.Stream(Text, [&](const StreamRow &Row) {
        if (!values) {
            // A form last year's catalogue lacks keeps this year's size.
            const auto size = [&](int Field, int This) {
                const int n = Row.IsNull(Field) ? This : int(Row.Number(Field));
                return n >= 1 ? std::min(n, This) : This;
            };
            values.emplace(size(1, Form.Row()), size(2, Form.Column()));
            seen.assign(std::size_t(values->Rows()) + 1, false);
        }
        // As this year's sheet: each row takes the first record of its number.
        const int r = int(Row.Number(0));
        if (r < 1 || r > values->Rows() || seen[std::size_t(r)])
            return true;
        seen[std::size_t(r)] = true;
        for (int c = 1; c <= values->Columns(); ++c)
            if (!Row.IsNull(2 + c))
                values->SetValue(r, c, Row.Number(2 + c));
        return true;
    });
    return values;
}

} // namespace

std::optional<EntryGrid> TAppDB::BasePreviousValues(const ReportInfo &Form, const QString &User)
{
    const OperationScope operation(m_session, "BasePreviousValues");
    const QString table = ValueTableName(Form.Key());
    const QString user = User.isEmpty() ? m_core.AppUser().UserKey() : User;
    if (user.isEmpty() || !ServerActive() || !TableFind(table))
        return std::nullopt;
    return StreamPreviousValues(m_session, PreviousValuesStatement(table, VolYear, Form, user), Form);
}

std::function<std::optional<EntryGrid>()> TAppDB::PreviousValuesApart(const ReportInfo &Form)
{
    const QString table = ValueTableName(Form.Key());
    const QString user = m_core.AppUser().UserKey();
    const NolRecsBaseServer profile = m_core.AppServer().ServerInfo();
    // A database in memory belongs to its one connection.
    if (profile.rcdServerType == NolEnumBaseServer::VelBaseServerMemory || user.isEmpty() || !ServerActive() ||
        !TableFind(table))
        return {};
    const QString text = PreviousValuesStatement(table, VolYear, Form, user);
    ReportInfo form;
    form.Assign(&Form);
    return [profile, text, form]() -> std::optional<EntryGrid> {
        SqlSession session;
        session.Open(profile);
        return StreamPreviousValues(session, text, form);
    };
}

} // namespace lumir
