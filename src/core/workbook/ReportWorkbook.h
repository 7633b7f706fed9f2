#pragma once
// The workbook of an entry grid: the row title and number columns, then one column per value column of the
// form, captioned as the entry window captions them. Written by the window's export and lumir-cli export.

#include "report/EntryCheck.h"

#include <QStringList>

namespace lumir {

// Grid captions of the value columns: the column title's first level as the band (none when the form has no
// title for the column), its further levels and the column number below, one a line; an untitled column
// is captioned with its field name.
struct ValueColumnCaption {
    QString Band;
    QString Caption;
};
ValueColumnCaption ValueColumnCaptionOf(int Column, const QString &Title);

// Writes Values with their row titles (slot r - 1 for row r) and column titles (slot c - 1 for column c) to
// Path. False, with Error set to a Mongolian sentence, when the file cannot be written.
bool WriteReportWorkbook(const QString &Path, const QString &FormTitle, const QStringList &RowTitles,
                         const QStringList &ColumnTitles, const EntryGrid &Values, QString &Error);

} // namespace lumir
