/*
 * Collects the type, name and size of a new catalogue entry in a modal dialog and hands them to a
 * save function from the caller before closing. Browse resets or keeps the fields, shows the
 * dialog and returns whether the entry was stored. The Save button goes through TrySave, which
 * closes only when Accept passes; an accepted close reached any other way runs Accept afterwards.
 * The type drives the size fields: TypeLeft enables them for a form and zeroes and disables them
 * for a group, and the Sheet getters report zero sizes for a group.
 */
#include "winReportAdd.h"

#include "app/AppTexts.h"
#include "foundation/NolCore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace lumir {

namespace {
// Positions of the two items added to the type combo box, so the group entry must stay first and
// the report entry second.
constexpr int TypeGroup = 0;
constexpr int TypeReport = 1;
} // namespace

WholeNumberEdit::WholeNumberEdit(QWidget *Parent) : QSpinBox(Parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setRange(-99999999, 99999999);
    setAlignment(Qt::AlignRight);
    // When editing ends on text that is not acceptable, such as a lone bracket, the box returns to
    // its last value instead of keeping the text.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString WholeNumberEdit::textFromValue(int Value) const
{
    // Grouping uses the English locale whatever the system locale is; a negative value loses its
    // sign and gets brackets, so -1234567 is shown as (1,234,567).
    QLocale grouped(QLocale::English);
    const QString digits = grouped.toString(qAbs(Value));
    return Value < 0 ? QStringLiteral("(") + digits + QStringLiteral(")") : digits;
}

int WholeNumberEdit::valueFromText(const QString &Text) const
{
    QString t = Text.trimmed();
    // Both the bracket form this box writes and a typed minus sign mean negative: "(1,234)" and
    // "-1234" both give -1234 once brackets, minus signs, commas and spaces are stripped.
    const bool negative = t.startsWith(QLatin1Char('(')) || t.startsWith(QLatin1Char('-'));
    t.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('-')).remove(QLatin1Char(','));
    t.remove(QLatin1Char(' '));
    const int v = t.toInt();
    return negative ? -v : v;
}

QValidator::State WholeNumberEdit::validate(QString &Text, int &) const
{
    QString t = Text.trimmed();
    // Empty text, a lone minus or a lone opening bracket are the first keystrokes of a number, so
    // they pass as unfinished instead of being refused.
    if (t.isEmpty() || t == QStringLiteral("-") || t == QStringLiteral("("))
        return QValidator::Intermediate;
    t.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('-')).remove(QLatin1Char(','));
    t.remove(QLatin1Char(' '));
    bool ok = false;
    // Read as a 64-bit number, so digits beyond the int range are still compared with maximum()
    // instead of failing to convert.
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return QValidator::Invalid;
    return v <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

TWindowsReportTitleNew::TWindowsReportTitleNew(QWidget *Owner) : ToolDialog(Owner, QSize(359, 202))
{
    setObjectName(QStringLiteral("TWindowsReportTitleNew"));
    setWindowTitle(QStringLiteral("Тайлан нэмэх"));

    EntryReportType = new QComboBox(this);
    EntryReportType->setObjectName(QStringLiteral("EntryReportType"));
    EntryReportType->addItems({QStringLiteral("Бүлэг"), QStringLiteral("Тайлан")});
    EntryReportType->setCurrentIndex(TypeReport);
    EntryReportName = new QLineEdit(this);
    EntryReportName->setObjectName(QStringLiteral("EntryReportName"));
    EntryReportName->setMaxLength(200);
    EntryReportName->setPlaceholderText(QStringLiteral("Тайлангийн нэр"));
    BottomLineFrame(EntryReportName);
    EntryRow = new WholeNumberEdit(this);
    EntryRow->setObjectName(QStringLiteral("EntryRow"));
    EntryCol = new WholeNumberEdit(this);
    EntryCol->setObjectName(QStringLiteral("EntryCol"));
    for (QWidget *w : std::initializer_list<QWidget *>{EntryReportType, EntryReportName, EntryRow, EntryCol})
        w->setMinimumWidth(200);
    for (WholeNumberEdit *e : {EntryRow, EntryCol})
        e->setStyleSheet(QStringLiteral("QSpinBox { background: white; color: black; border: none;"
                                        " border-bottom: 1px solid black; }"
                                        " QSpinBox:disabled { background: rgb(225, 225, 225); color: gray; }"));

    BttnSave = new QPushButton(texts::ButtonSave(), this);
    BttnSave->setObjectName(QStringLiteral("BttnSave"));
    BttnSave->setAutoDefault(false);
    BttnSave->setFixedSize(121, 25);
    connect(BttnSave, &QPushButton::clicked, this, &TWindowsReportTitleNew::TrySave);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    const QString titles[] = {QStringLiteral("Төрөл :"), QStringLiteral("Тайлангийн нэр :"), QStringLiteral("Мөр :"),
                              QStringLiteral("Багана :")};
    const char *names[] = {"TitleReportType", "TitleReportName", "TitleRow", "TitleCol"};
    QWidget *fields[] = {EntryReportType, EntryReportName, EntryRow, EntryCol};
    for (int r = 0; r < 4; ++r)
        TitledRow(form, r, names[r], titles[r], fields[r])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelWhy = new QLabel(this);
    LabelWhy->setObjectName(QStringLiteral("LabelWhy"));
    LabelWhy->setWordWrap(true);
    LabelWhy->setStyleSheet(QStringLiteral("QLabel { color: rgb(170, 0, 0); }"));
    LabelWhy->hide();
    QHBoxLayout *buttons = ButtonRow({BttnSave, BttnCancel}, 16);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(16, 16, 16, 12);
    all->addLayout(form);
    all->addWidget(LabelWhy);
    all->addStretch();
    all->addLayout(buttons);

    setTabOrder(EntryReportType, EntryReportName);
    setTabOrder(EntryReportName, EntryRow);
    setTabOrder(EntryRow, EntryCol);
    setTabOrder(EntryCol, BttnSave);
    setTabOrder(BttnSave, BttnCancel);

    // Escape in the name and size fields is routed to this lambda, which only moves focus to
    // Cancel.
    const auto toCancel = [this] { BttnCancel->setFocus(Qt::TabFocusReason); };
    // In the type list Escape goes to Cancel and any other character key, Enter included, to the name;
    // arrow keys still change the type.
    EntryReportType->installEventFilter(this);
    // Enter on the name skips the size fields for a group, because TypeLeft keeps them disabled
    // then.
    OnEnter(EntryReportName,
            [this] { (IsReport() ? static_cast<QWidget *>(EntryRow) : BttnSave)->setFocus(Qt::TabFocusReason); });
    OnEscape(EntryReportName, toCancel);
    OnEnter(EntryRow, [this] { EntryCol->setFocus(Qt::TabFocusReason); });
    OnEscape(EntryRow, toCancel);
    OnEnter(EntryCol, [this] { BttnSave->setFocus(Qt::TabFocusReason); });
    OnEscape(EntryCol, toCancel);
    OnKeys(BttnSave, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}, [this] { BttnSave->click(); });
    ButtonKeys(BttnCancel, BttnCancel);
    // TypeLeft runs when the type list loses focus, so a type changed with the arrow keys updates
    // the size fields only once focus leaves the list.
    OnFocusOut(EntryReportType, [this](Qt::FocusReason) { TypeLeft(); });
}

bool TWindowsReportTitleNew::eventFilter(QObject *Watched, QEvent *Event)
{
    // The filter is installed only on the type list. A consumed key reaches neither the list nor
    // the name field, so the character that moved focus is not typed into the name.
    if (Watched == EntryReportType && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Escape) {
            BttnCancel->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            (!key->text().isEmpty() && key->text().at(0).isPrint())) {
            EntryReportName->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return ToolDialog::eventFilter(Watched, Event);
}

bool TWindowsReportTitleNew::Browse(const QColor &ValueColor, bool ValueEdit, std::function<bool(QString &Why)> Save)
{
    m_save = std::move(Save);
    m_saved = false;
    LabelWhy->clear();
    LabelWhy->hide();
    // Only a fresh entry is reset; in edit mode the values given through the setters beforehand
    // stay.
    if (!ValueEdit) {
        EntryReportType->setCurrentIndex(TypeReport);
        EntryReportName->clear();
        EntryRow->setValue(0);
        EntryCol->setValue(0);
    }
    // Brings the enabled state of the size fields in line with the type before the dialog shows;
    // for a group it also zeroes them.
    TypeLeft();
    SetBackground(ValueColor);
    EntryReportType->setFocus();
    QString why;
    // A caller that closes the dialog as accepted without pressing "Хадгалах" gets the same checks.
    const bool saved = ShowModal() == ModalOk && (m_saved || Accept(why));
    // The save function is dropped after each run, so a later Browse cannot call the previous
    // caller's one.
    m_save = {};
    return saved;
}

QString TWindowsReportTitleNew::Refusal() const
{
    // The reason shown by the last refused TrySave; Browse clears it, so it is empty after a run
    // with no refusal.
    return LabelWhy->text();
}

bool TWindowsReportTitleNew::Accept(QString &Why)
{
    // For example, a form with 5 rows and 0 columns is refused here before the save function is
    // asked. A group passes because the check applies to forms only.
    if (IsReport() && (EntryRow->value() < 1 || EntryCol->value() < 1)) {
        // A form of no rows or no columns could never be shown or filled in; a heading is the group type.
        Why = QStringLiteral("Тайлан дор хаяж нэг мөр, нэг баганатай байна.");
        return false;
    }
    // With no save function there is nothing further to refuse, so the size check is the only
    // condition.
    return !m_save || m_save(Why);
}

void TWindowsReportTitleNew::TrySave()
{
    QString why;
    if (Accept(why)) {
        m_saved = true;
        done(ModalOk);
        return;
    }
    LabelWhy->setText(why);
    LabelWhy->show();
}

bool TWindowsReportTitleNew::IsReport() const
{
    return EntryReportType->currentIndex() == TypeReport;
}

void TWindowsReportTitleNew::TypeLeft()
{
    const bool report = IsReport();
    EntryRow->setEnabled(report);
    EntryCol->setEnabled(report);
    if (!report) {
        EntryRow->setValue(0);
        EntryCol->setValue(0);
    }
}

QString TWindowsReportTitleNew::SheetTitle() const
{
    return TextTrim(EntryReportName->text());
}
void TWindowsReportTitleNew::SetSheetTitle(const QString &Value)
{
    EntryReportName->setText(Value);
}
int TWindowsReportTitleNew::SheetRow() const
{
    // A group reports 0 even if its field still holds a number.
    return IsReport() ? EntryRow->value() : 0;
}
void TWindowsReportTitleNew::SetSheetRow(int Value)
{
    // The value passes through RangeLimit with bounds 0 and 1000 before it reaches the field;
    // columns use 0 and 200.
    EntryRow->setValue(RangeLimit(Value, 0, 1000));
}
int TWindowsReportTitleNew::SheetCol() const
{
    return IsReport() ? EntryCol->value() : 0;
}
void TWindowsReportTitleNew::SetSheetCol(int Value)
{
    EntryCol->setValue(RangeLimit(Value, 0, 200));
}

} // namespace lumir
