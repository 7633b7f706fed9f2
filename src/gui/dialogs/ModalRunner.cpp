#include "ModalRunner.h"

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
    if (const ModalRunner &runner = CurrentRunner())
        return runner(Dialog);
    return Dialog.exec();
}

ModalRunner SetModalRunner(ModalRunner Runner)
{
    ModalRunner previous = std::move(CurrentRunner());
    CurrentRunner() = std::move(Runner);
    return previous;
}

} // namespace lumir
