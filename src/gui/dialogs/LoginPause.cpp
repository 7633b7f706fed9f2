/*
 * Counts down a login pause in a modal dialog. Wait starts a wall clock and a 200 ms timer whose
 * every tick rewrites the label with the whole seconds left, and closes the dialog with ModalOk
 * once the time is spent. The dialog runs through RunModal, so an installed runner can take the
 * place of exec().
 */
#include "LoginPause.h"

#include "ModalRunner.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace lumir {

QString LoginPauseText(int SecondsLeft)
{
    return QStringLiteral("Энэ нэрээр олон удаа буруу нэвтэрсэн тул хариуг хүлээлгэж байна: %1 секунд үлдлээ.")
        .arg(SecondsLeft);
}

TLoginPause::TLoginPause(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TLoginPause"));
    setWindowTitle(QStringLiteral("Хэрэглэгч нэвтрэх"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("TitleMessage"));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_text);
}

void TLoginPause::Wait(int Seconds)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(Seconds) * 1000;
    QTimer tick;
    tick.setInterval(200);
    // Seconds are rounded up: 4001 ms left shows 5 and 1 ms left still shows 1, so 0 is never
    // shown while the dialog is open.
    const auto update = [&] {
        const qint64 left = total - clock.elapsed();
        if (left <= 0)
            done(ModalOk);
        else
            m_text->setText(LoginPauseText(int((left + 999) / 1000)));
    };
    connect(&tick, &QTimer::timeout, this, update);
    // Run once before the timer starts so the sentence is there when the dialog appears, not 200
    // ms later.
    update();
    tick.start();
    RunModal(*this);
}

} // namespace lumir
