#pragma once
// Every file dialog of the program is Qt's own (its texts come from our Mongolian catalogue of Qt's texts,
// whatever the desktop's language) and starts where the user last chose a file in this run, else in the
// documents folder.

class QFileDialog;
class QString;

namespace lumir {

// Shows Dialog through the modal seam, offering SuggestedName (a bare name goes into the start folder, a
// path is taken as it is; nothing when empty). Returns the file chosen, empty when the dialog was closed
// without one; the folder of a chosen file is where the next dialog starts.
QString AskFileName(QFileDialog &Dialog, const QString &SuggestedName);

} // namespace lumir
