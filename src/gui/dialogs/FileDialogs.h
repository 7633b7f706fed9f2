#pragma once
// Every file dialog of the program is Qt's own (its texts come from our Mongolian catalogue of Qt's texts,
// whatever the desktop's language) and starts where the user last chose a file in this run, else in the
// documents folder. Its detailed list writes sizes, kinds and dates in Mongolian too: Qt would take them from
// the desktop's language and the platform's file-type names.

#include <QtGlobal>

class QDateTime;
class QFileDialog;
class QString;

namespace lumir {

// Shows Dialog through the modal seam, offering SuggestedName (a bare name goes into the start folder, a
// path is taken as it is; nothing when empty). Returns the file chosen, empty when the dialog was closed
// without one; the folder of a chosen file is where the next dialog starts.
QString AskFileName(QFileDialog &Dialog, const QString &SuggestedName);

// Puts the Mongolian size, kind and date columns in Dialog's detailed list (AskFileName does).
void UseMongolianFileColumns(QFileDialog &Dialog);

// The texts of those columns: "12 байт", "1,5 кБ"; the date and time as Mongolian writes them short; the
// kind by the file's extension ("Excel ажлын ном"), "Файл" without one.
QString FileSizeText(qint64 Bytes);
QString FileDateText(const QDateTime &When);
QString FileKindText(const QString &FileName);

} // namespace lumir
