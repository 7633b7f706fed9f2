/*
 * Fills a modal dialog with one row per push result (the report's title, its state and the
 * reason), with every state other than sent shown in red. Browse rebuilds the grid on each call
 * and counts each state into the summary above it. The summary also points to the conflict window
 * when any conflict came back, and says why the push broke off when Stopped is not empty.
 * StateText and ReasonText turn one result into the texts its row shows.
 */
#include "SendResultsWindow.h"

#include "app/AppTexts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumir {

SendResultsWindow::SendResultsWindow(QWidget *Owner) : ToolDialog(Owner, QSize(640, 340))
{
    setObjectName(QStringLiteral("SendResultsWindow"));
    setWindowTitle(QStringLiteral("Илгээлтийн үр дүн"));
    TitleSummary = new QLabel(this);
    TitleSummary->setObjectName(QStringLiteral("TitleSummary"));
    TitleSummary->setWordWrap(true);
    GridResults = new QTableWidget(0, 3, this);
    GridResults->setObjectName(QStringLiteral("GridResults"));
    GridResults->setHorizontalHeaderLabels(
        {QStringLiteral("Тайлан"), QStringLiteral("Үр дүн"), QStringLiteral("Шалтгаан")});
    GridResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridResults->verticalHeader()->hide();
    // A long reason (who confirmed the report, and when) wraps onto more lines, never cut off.
    GridResults->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    GridResults->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    GridResults->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Rows grow to the height of their wrapped reason, and with elision off the text is never
    // shortened with an ellipsis.
    GridResults->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridResults->setWordWrap(true);
    GridResults->setTextElideMode(Qt::ElideNone);
    GridResults->setStyleSheet(QStringLiteral("QTableWidget { background: white; color: black; }"));
    BttnClose = DialogButton("BttnClose", texts::ButtonClose(), ModalClose);
    ButtonKeys(BttnClose, BttnClose);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(10, 10, 10, 10);
    all->addWidget(TitleSummary);
    all->addWidget(GridResults, 1);
    all->addLayout(ButtonRow({BttnClose}, 0));
    RememberSize(objectName());
}

QString SendResultsWindow::StateText(const SendResult &Result)
{
    switch (Result.State) {
    case SendState::Sent: return QStringLiteral("Илгээв");
    case SendState::Conflict: return QStringLiteral("Зөрчилтэй");
    // Refused breaks out to the fallback after the switch, so any State value other than the two
    // named ones also reads as refused.
    case SendState::Refused: break;
    }
    return QStringLiteral("Татгалзав");
}

QString SendResultsWindow::ReasonText(const SendResult &Result)
{
    // Only a sent result gets a fixed reason; conflicts and refusals show Why as given, even when
    // it is empty.
    if (Result.State != SendState::Sent)
        return Result.Why;
    // AlreadyStored is tested before Check, so a result the server had stored before reads as such
    // whatever its check says.
    if (Result.AlreadyStored)
        return QStringLiteral("Сервер энэ утгуудыг өмнө нь хадгалсан байна.");
    return Result.Check.Correct ? QStringLiteral("Хадгалагдсан, алдаагүй.")
                                : QStringLiteral("Хадгалагдсан, шалгалтын алдаатай.");
}

void SendResultsWindow::Browse(const QColor &Colour, const std::vector<SendResult> &Results, const QString &Stopped)
{
    SetBackground(Colour);
    int sent = 0, conflicts = 0, refused = 0;
    // Emptied first, so that calling Browse again on the same window replaces the old rows rather
    // than adding to them.
    GridResults->setRowCount(0);
    for (const SendResult &r : Results) {
        const int row = GridResults->rowCount();
        GridResults->insertRow(row);
        GridResults->setItem(row, 0, new QTableWidgetItem(r.Title));
        auto *state = new QTableWidgetItem(StateText(r));
        if (r.State != SendState::Sent)
            state->setForeground(QColor(180, 0, 0));
        GridResults->setItem(row, 1, state);
        GridResults->setItem(row, 2, new QTableWidgetItem(ReasonText(r)));
        (r.State == SendState::Sent ? sent : r.State == SendState::Conflict ? conflicts : refused)++;
    }
    QString summary =
        QStringLiteral("Илгээсэн: %1, зөрчилтэй: %2, татгалзсан: %3.").arg(sent).arg(conflicts).arg(refused);
    if (conflicts > 0)
        summary += QStringLiteral(" Зөрчлийг «Зөрчил» цонхонд шийднэ үү.");
    // An empty Stopped means the push ran to its end; otherwise the reason goes on a line of its
    // own after the counts.
    if (!Stopped.isEmpty())
        summary += QStringLiteral("\nИлгээлт дундаа тасарлаа: ") + Stopped +
                   QStringLiteral(" Үлдсэнийг дараагийн илгээлт илгээнэ.");
    TitleSummary->setText(summary);
    // The keyboard starts on the only button the window has.
    BttnClose->setFocus();
    ShowModal();
}

} // namespace lumir
