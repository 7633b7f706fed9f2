/*
 * Routes every modal dialog through one replaceable runner held in a function-local static. While
 * that runner is empty, RunModal falls back to exec(). AskYesNo builds a question box on top of
 * RunModal.
 */
#include "ModalRunner.h"

#include <QMessageBox>
#include <QPushButton>

namespace lumir {

namespace {
ModalRunner &CurrentRunner()
{
    static ModalRunner runner;
    return runner;
}
} // namespace

int RunModal(QDialog &Dialog)
{
    // An empty std::function converts to false, and that is what selects exec().
    if (const ModalRunner &runner = CurrentRunner())
        return runner(Dialog);
    return Dialog.exec();
}

bool AskYesNo(QWidget *Parent, const QString &Name, const QString &Title, const QString &Text)
{
    QMessageBox box(QMessageBox::Question, Title, Text, QMessageBox::Yes | QMessageBox::No, Parent);
    box.setObjectName(Name);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Тийм"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Үгүй"));
    box.setDefaultButton(QMessageBox::No);
    return RunModal(box) == QMessageBox::Yes;
}

ModalRunner SetModalRunner(ModalRunner Runner)
{
    // The old runner is moved out before the new one is assigned, so the caller gets back exactly
    // what was installed.
    ModalRunner previous = std::move(CurrentRunner());
    CurrentRunner() = std::move(Runner);
    return previous;
}

} // namespace lumir
