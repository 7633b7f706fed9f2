#pragma once
// What our modal dialogs share: the caller's background colour, centring over the main window, a size
// that never goes below the designed client area, showing through the modal seam, and key routes (what
// Enter, Escape and Space do on one control) in place of QDialog's own Enter and Escape handling.
// Escape (and Ctrl+F4, which closes a child window) that no control's route took presses the dialog's
// cancel or close button, or closes it as its border's close box would; Enter presses no button that has
// no route for it, so no button fires by accident.

#include "ModalRunner.h"

#include <QDialog>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QPushButton;

namespace lumir {

class ToolDialog : public QDialog {
    Q_OBJECT
public:
    ToolDialog(QWidget *Owner, QSize DesignSize, Qt::WindowFlags Extra = {});

    // The background of the dialog; panels and labels that do not paint their own show it.
    void SetBackground(const QColor &Colour);
    QColor Background() const;

protected:
    // A button that closes the dialog with Result when pressed; Enter elsewhere in the dialog never presses it.
    // The first one made with ModalCancel or ModalClose is the one Escape presses.
    QPushButton *DialogButton(const char *Name, const QString &Caption, int Result, QSize Size = QSize(121, 25));
    // The dialog's layout: the emblem on the left, Content beside it.
    void SetEmblemLayout(QBoxLayout *Content, const QMargins &Margins);

    // Lets the user size the dialog (never below the designed size) and opens it next time at the size
    // it was left at, kept under Name.
    void RememberSize(const QString &Name);
    // Fixes the size (the designed one, or more when the texts need it; a remembered size instead, see
    // RememberSize), centres the dialog over the main window and shows it modally through the seam.
    int ShowModal();
    // Where ShowModal puts the dialog once its size is fixed: centred over the main window.
    virtual void PlaceOverOwner();
    // Only the key routes decide what Enter does; Escape that reaches the dialog leaves it (see above).
    void keyPressEvent(QKeyEvent *Event) override;
    // What Escape presses instead of the first cancel or close button (nothing: the close box's way).
    void SetEscapeButton(QAbstractButton *Button) { m_escape = Button; }

private:
    void Leave();

    QSize m_designSize;
    QAbstractButton *m_escape = nullptr;
    QString m_rememberAs;
};

// Runs Action when one of Keys is pressed on Control, before Control or the dialog see the key.
void OnKeys(QWidget *Control, std::initializer_list<int> Keys, std::function<void()> Action);
void OnEnter(QWidget *Control, std::function<void()> Action);
void OnEscape(QWidget *Control, std::function<void()> Action);
// Enter and Space press Button; Escape presses EscapeTo (nothing when it is null).
void ButtonKeys(QAbstractButton *Button, QAbstractButton *EscapeTo);
// Runs Action when Control loses the focus.
void OnFocusOut(QWidget *Control, std::function<void(Qt::FocusReason)> Action);

// Moves the focus from From to the next control in tab order that can take it.
void FocusNext(QWidget *From);
// Enter moves to the next control; Escape presses Cancel.
void EntryKeys(QWidget *Control, QAbstractButton *Cancel);

// Puts the title Title (object name Name) and Field side by side in row Row of Form.
QLabel *TitledRow(QGridLayout *Form, int Row, const char *Name, const QString &Title, QWidget *Field);
// Buttons side by side, Gap apart, centred in their row.
QHBoxLayout *ButtonRow(std::initializer_list<QWidget *> Buttons, int Gap);

// Our text fields: white, framed only by a black bottom line.
void BottomLineFrame(QLineEdit *Entry);

// Sizes a list's columns to their cells and makes each at least as wide as its whole caption.
void FitColumns(QTableView *Table);

} // namespace lumir
