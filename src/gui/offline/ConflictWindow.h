#pragma once
// The copy's reports in conflict: the service stored another version of them while the unit worked without a
// link, so the copy's values were not taken. The window lists those reports and, for the chosen one, shows the
// form's grid with the copy's values, and in every cell where the two differ the server's value and the copy's
// side by side, the cell marked. The unit chooses per report: keep its own values (sent with the next push),
// take the server's (the copy's are replaced), or edit (the entry window on the copy; the choice is made here
// afterwards). The window only shows and routes: reading the conflicts and the choices are the caller's.

#include "dialogs/ToolDialog.h"

#include "offline/OfflineCopy.h"

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace lumir {

class ConflictWindow : public ToolDialog {
    Q_OBJECT
public:
    // What the window asks of its caller. Keep and Take return true once the choice is recorded (a refusal
    // is the caller's to tell); Titles gives the column (Kind 1) or row (Kind 2) titles of a form and may
    // be empty.
    struct Routes {
        std::function<std::vector<CopyConflict>()> Read;
        std::function<bool(int FormKey)> Keep;
        std::function<bool(int FormKey)> Take;
        std::function<std::vector<FormTitleRow>(int FormKey, int Kind)> Titles;
    };

    explicit ConflictWindow(QWidget *Owner);

    // Shows the copy's conflicts until the user closes the window or chooses to edit a report; returns the
    // form to edit (0: none).
    int Browse(const QColor &Colour, Routes R);

    // The report shown (0: none) and the cells marked as differing in its grid, as (row, column) of the form (from 1).
    int CurrentForm() const;
    std::vector<std::pair<int, int>> MarkedCells() const;

    // How a differing cell reads: the server's value, then the copy's ("—" for an empty cell).
    static QString PairText(const std::optional<double> &Server, const std::optional<double> &Mine);

signals:
    // F1: the guide's page about the copy is wanted. A modal dialog does not pass the key on to the main
    // window's help command.
    void HelpWanted();

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Reload(int KeepForm);
    void ShowConflict(int Index);
    void KeepChosen();
    void TakeChosen();
    void EditChosen();

    Routes m_routes;
    std::vector<CopyConflict> m_conflicts;
    int m_edit = 0;
    QLabel *TitleLegend;
    QListWidget *ListConflicts;
    QTableWidget *GridConflict;
    QLabel *TitleCells;
    QPushButton *BttnKeep;
    QPushButton *BttnTake;
    QPushButton *BttnEdit;
    QPushButton *BttnClose;
};

} // namespace lumir
