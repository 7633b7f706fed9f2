#pragma once
// Shown while the answer to a login is held back after repeated failures of the name: the seconds left
// count down and the program keeps painting, but nothing else can be started. It cannot be closed early,
// since that would shorten the wait.

#include <QDialog>

class QLabel;

namespace lumir {

class TLoginPause : public QDialog {
    Q_OBJECT
public:
    explicit TLoginPause(QWidget *Owner);
    // Returns once Seconds have passed, the event loop running meanwhile (through the modal seam).
    void Wait(int Seconds);

protected:
    void reject() override {}

private:
    QLabel *m_text;
};

// The countdown's sentence.
QString LoginPauseText(int SecondsLeft);

} // namespace lumir
