#pragma once
// Every modal dialog of the program is shown through RunModal. The program shows it with exec(); a test
// installs its own runner, which looks at the dialog, fills it in or presses its keys, and answers with a
// result, so every command can run headless and without an event loop of its own.

#include <QDialog>
#include <functional>

namespace lumir {

// Modal results of our dialogs. A dialog closed by its border or by QDialog::reject() gives ModalNone.
enum ModalResult : int { ModalNone = 0, ModalOk = 1, ModalCancel = 2, ModalYes = 6, ModalClose = 8 };

using ModalRunner = std::function<int(QDialog &)>;

int RunModal(QDialog &Dialog);

// A question answered "Тийм" or "Үгүй" ("Үгүй" the default, so Enter never agrees by accident), shown through
// RunModal under the object name Name; true for "Тийм".
bool AskYesNo(QWidget *Parent, const QString &Name, const QString &Title, const QString &Text);

// Installs Runner for every later RunModal and returns the one it replaces; an empty runner restores exec().
ModalRunner SetModalRunner(ModalRunner Runner);

} // namespace lumir
