/*
 * Builds the about dialog: a raised panel holding the emblem, a bold heading and a smaller line at
 * the bottom right, above an OK and a help button. Browse paints the dialog and the panel in the
 * caller's colour, sets the title and focuses OK. It returns ShowModal's result, so the caller can
 * tell ModalOk from HelpResult.
 */
#include "dlgTAbout.h"

#include "app/AppPictures.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumir {

TWindowAbout::TWindowAbout(QWidget *Owner) : ToolDialog(Owner, QSize(363, 213))
{
    setObjectName(QStringLiteral("TWindowAbout"));

    Board = new QFrame(this);
    Board->setObjectName(QStringLiteral("Board"));
    Board->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Board->setLineWidth(2);
    Board->setAutoFillBackground(true);
    // A minimum keeps the panel at least at its designed size; the dialog's layout may make it
    // larger.
    Board->setMinimumSize(347, 161);

    auto *Imagelogo = new QLabel(Board);
    Imagelogo->setObjectName(QStringLiteral("Imagelogo"));
    Imagelogo->setPixmap(EmblemPicture(99).scaled(100, 99));
    Imagelogo->setFixedSize(100, 99);

    auto *Comments = new QLabel(QStringLiteral("Эрүүл мэндийн салбарын жилийн статистик тайлангийн систем"), Board);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    QFont heading = Comments->font();
    heading.setPixelSize(16);
    heading.setBold(true);
    Comments->setFont(heading);

    auto *Version = new QLabel(QStringLiteral("Version v2021"), Board);
    Version->setObjectName(QStringLiteral("Version"));
    QFont small = Version->font();
    small.setPixelSize(13);
    Version->setFont(small);

    // White text on the panel, whose background Browse sets.
    for (QLabel *l : {Comments, Version}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }

    auto *board = new QGridLayout(Board);
    board->setContentsMargins(12, 12, 12, 10);
    board->setHorizontalSpacing(14);
    // The emblem spans both rows at the top left; column 1 takes all spare width, so the heading
    // wraps there.
    board->addWidget(Imagelogo, 0, 0, 2, 1, Qt::AlignTop);
    board->addWidget(Comments, 0, 1, Qt::AlignTop);
    board->addWidget(Version, 1, 1, Qt::AlignBottom | Qt::AlignRight);
    board->setColumnStretch(1, 1);

    OKButton = DialogButton("OKButton", QStringLiteral("OK"), ModalOk, QSize(186, 25));
    OKButton->setDefault(true);
    // Each of these keys on OK presses OK, Escape included.
    OnKeys(OKButton, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}, [this] { OKButton->click(); });

    // Neither button uses ModalCancel or ModalClose, so no Escape button is set, and an Escape
    // that reaches the dialog closes it as the close box would.
    HelpButton = DialogButton("HelpButton", QStringLiteral("Тусламж"), HelpResult, QSize(90, 25));
    // Enter and Space press help; Escape on help presses OK, closing with ModalOk.
    ButtonKeys(HelpButton, OKButton);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(HelpButton);
    buttons->addStretch(1);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(8, 8, 8, 10);
    all->addWidget(Board);
    all->addSpacing(6);
    all->addLayout(buttons);
}

int TWindowAbout::Browse(const QColor &Value, const QString &ValueTitle)
{
    SetBackground(Value);
    setWindowTitle(ValueTitle);
    // The panel fills its own background, so it needs the colour set on its palette apart from
    // SetBackground.
    QPalette p = Board->palette();
    p.setColor(QPalette::Window, Value);
    Board->setPalette(p);
    OKButton->setFocus();
    return ShowModal();
}

} // namespace lumir
