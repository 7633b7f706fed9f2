// The data module's read of last year's values beside this year's.

#include "AppDATA.h"
#include "report/EntryCheck.h"
#include "report/ReportNames.h"

#include "Schema.h"
#include "SqlText.h"

namespace lumir {

std::optional<EntryGrid> TAppDB::BasePreviousValues(const ReportInfo &Form, const QString &User)
{
    const OperationScope operation(m_session, "BasePreviousValues");
    const QString table = ValueTableName(Form.Key());
    const QString user = User.isEmpty() ? m_core.AppUser().UserKey() : User;
    if (user.isEmpty() || !ServerActive() || !TableFind(table))
        return std::nullopt;
    RequireSqlIdentifier(table);
    const QString year = QString::number(VolYear - 1);
    // Last year's form size rides along with the rows, so the whole read stays one round trip.
    const QString catalogue = QStringLiteral("(select %1 from LUMIRREPORT where REPORTKEY=") +
                              QString::number(Form.Key()) + QStringLiteral(" and REPORTYEAR=") + year +
                              QStringLiteral(") as %2");
    const QString text = QStringLiteral("select ") + table + QStringLiteral(".*, ") +
                         catalogue.arg(QStringLiteral("REPORTROW"), QStringLiteral("PREVIOUSROWS")) +
                         QStringLiteral(", ") +
                         catalogue.arg(QStringLiteral("REPORTCOL"), QStringLiteral("PREVIOUSCOLUMNS")) +
                         QStringLiteral(" from ") + table + QStringLiteral(" where REPORTYEAR=") + year +
                         QStringLiteral(" and USERKEY='") + SqlEscape(user) + QStringLiteral("' order by TITLENUM");
    Dataset sheet(QStringLiteral("PreviousSheet"));
    m_session.Fetch(text, sheet);
    if (sheet.RecordCount() == 0)
        return std::nullopt;

    const auto size = [&](const QString &Field, int Fallback, int Largest) {
        const QVariant v = sheet.ValueAt(0, sheet.FieldIndex(Field));
        const int n = v.isNull() ? Fallback : v.toInt();
        return n >= 1 && n <= Largest ? n : Fallback;
    };
    const int rows = size(QStringLiteral("PREVIOUSROWS"), Form.Row(), ReportInfo::MaxRows);
    const int columns = size(QStringLiteral("PREVIOUSCOLUMNS"), Form.Column(), ReportInfo::MaxColumns);
    EntryGrid values(rows, columns);
    const int num = sheet.FieldIndex(QStringLiteral("TITLENUM"));
    std::vector<int> field(std::size_t(columns) + 1, -1);
    for (int c = 1; c <= columns; ++c)
        field[std::size_t(c)] = sheet.FieldIndex(ColumnFieldName(c));
    // As this year's sheet: each row takes the first record of its number.
    std::vector<bool> seen(std::size_t(rows) + 1, false);
    for (int i = 0; i < sheet.RecordCount(); ++i) {
        const int r = sheet.ValueAt(i, num).toInt();
        if (r < 1 || r > rows || seen[std::size_t(r)])
            continue;
        seen[std::size_t(r)] = true;
        for (int c = 1; c <= columns; ++c) {
            if (field[std::size_t(c)] < 0)
                continue;
            const QVariant v = sheet.ValueAt(i, field[std::size_t(c)]);
            if (!v.isNull())
                values.SetValue(r, c, v.toDouble());
        }
    }
    return values;
}

} // namespace lumir
