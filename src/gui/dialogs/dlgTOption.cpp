/*
 * Provides a colour drop-down with swatches and the settings dialog that holds three of them.
 * ColourPicker fills its list in a fixed order: the system highlight colour, then each table
 * colour not already listed, then a last item flagged with OwnColourRole that opens a colour
 * dialog. AddColour always inserts before that flagged item, so it stays last. m_last remembers
 * the last real colour chosen, so a cancelled colour dialog can return to it. TWindowSettings lays
 * out three labelled pickers in a grid above Save and Cancel buttons, and its getters and setters
 * only forward to the pickers.
 */
#include "dlgTOption.h"

#include "app/AppTexts.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lumir {

namespace {

// With a one-pixel pen, drawRect covers width+1 by height+1 pixels, so 21×13 outlines exactly the
// edge pixels of the 22×14 swatch.
QIcon Swatch(const QColor &c)
{
    QPixmap p(22, 14);
    p.fill(c);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.drawRect(0, 0, 21, 13);
    return QIcon(p);
}

// Set only on the last item, to tell it from the colours; insertItem keeps each colour's QColor
// under Qt::UserRole, so the two roles do not clash.
const int OwnColourRole = Qt::UserRole + 1;

} // namespace

ColourPicker::ColourPicker(QWidget *Parent) : QComboBox(Parent)
{
    const std::pair<QRgb, QString> colours[] = {
        {0x000000, QStringLiteral("Хар")},           {0x800000, QStringLiteral("Хүрэн улаан")},
        {0x008000, QStringLiteral("Ногоон")},        {0x808000, QStringLiteral("Чидун ногоон")},
        {0x000080, QStringLiteral("Хар хөх")},       {0x800080, QStringLiteral("Нил ягаан")},
        {0x008080, QStringLiteral("Усан цэнхэр")},   {0x808080, QStringLiteral("Саарал")},
        {0xc0c0c0, QStringLiteral("Мөнгөлөг")},      {0xff0000, QStringLiteral("Улаан")},
        {0x00ff00, QStringLiteral("Тод ногоон")},    {0xffff00, QStringLiteral("Шар")},
        {0x0000ff, QStringLiteral("Цэнхэр")},        {0xff00ff, QStringLiteral("Ягаан")},
        {0x00ffff, QStringLiteral("Цайвар цэнхэр")}, {0xffffff, QStringLiteral("Цагаан")},
    };
    // The starting background is the system's selection colour; it has a name of its own.
    AddColour(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight),
              QStringLiteral("Системийн өнгө"));
    // findData skips a table colour equal to the system highlight, so no colour is listed twice
    // and the system-named entry wins.
    for (const auto &[rgb, name] : colours)
        if (findData(QColor(rgb)) < 0)
            AddColour(QColor(rgb), name);
    // The own-colour item has no QColor data; only its OwnColourRole flag marks it.
    addItem(QStringLiteral("Бусад өнгө…"));
    setItemData(count() - 1, true, OwnColourRole);
    // activated fires only on a user's choice, not on setCurrentIndex, so SetColour and the
    // restore in Picked do not re-enter Picked.
    connect(this, &QComboBox::activated, this, &ColourPicker::Picked);
}

// Returns the index the colour went to. During construction hasOwn is false until the own-colour
// item exists; with 16 colours and that item at 16, a new colour goes to 16 and pushes the item to
// 17.
int ColourPicker::AddColour(const QColor &Value, const QString &Name)
{
    // Colours go before the last item (asking for one's own) once that exists.
    const bool hasOwn = count() > 0 && itemData(count() - 1, OwnColourRole).toBool();
    const int at = hasOwn ? count() - 1 : count();
    insertItem(at, Swatch(Value), Name, Value);
    return at;
}

QColor ColourPicker::Colour() const
{
    return currentData().value<QColor>();
}

void ColourPicker::SetColour(const QColor &Value)
{
    // A colour not yet listed is added with QColor::name() as its caption and stays in the list
    // afterwards.
    int i = findData(Value);
    if (i < 0)
        i = AddColour(Value, Value.name());
    setCurrentIndex(i);
    // Kept so a later cancelled colour dialog comes back to this item.
    m_last = i;
}

// An ordinary item just becomes m_last; the own-colour item opens a colour dialog that starts from
// the colour chosen before it.
void ColourPicker::Picked(int Index)
{
    if (!itemData(Index, OwnColourRole).toBool()) {
        m_last = Index;
        return;
    }
    QColorDialog ask(itemData(m_last).value<QColor>(), this);
    ask.setObjectName(QStringLiteral("AskColour"));
    ask.setOption(QColorDialog::DontUseNativeDialog);
    // activated has already moved the selection onto the own-colour item, so a cancelled or
    // invalid answer must set the index back to m_last.
    if (RunModal(ask) == QDialog::Accepted && ask.currentColor().isValid())
        SetColour(ask.currentColor());
    else
        setCurrentIndex(m_last);
}

// The dialog size is passed to ToolDialog as a fixed 337×180.
TWindowSettings::TWindowSettings(QWidget *Owner) : ToolDialog(Owner, QSize(337, 180))
{
    setObjectName(QStringLiteral("TWindowSettings"));
    setWindowTitle(QStringLiteral("Програмын тохиргоо"));

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    // Each row gives the label's object name, the picker's object name and the caption; row r
    // becomes grid row r, and pickers 0, 1 and 2 become background, text and error in that order.
    const std::tuple<const char *, const char *, QString> rows[] = {
        {"LabelBackGround", "ColorBackGround", QStringLiteral("Суурь өнгө:")},
        {"LabelText", "ColorText", QStringLiteral("Техтийн өнгө:")},
        {"LabelError", "ColorError", QStringLiteral("Алдааны өнгө:")},
    };
    ColourPicker *pickers[3];
    for (int r = 0; r < 3; ++r) {
        const auto &[labelName, pickerName, caption] = rows[r];
        auto *label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(labelName));
        pickers[r] = new ColourPicker(this);
        pickers[r]->setObjectName(QLatin1String(pickerName));
        pickers[r]->setMinimumWidth(180);
        form->addWidget(label, r, 0);
        form->addWidget(pickers[r], r, 1);
    }
    ColorBackGround = pickers[0];
    ColorText = pickers[1];
    ColorError = pickers[2];

    // ModalOk and ModalCancel are the results these buttons end the dialog with; Browse compares
    // ShowModal's result with ModalOk.
    BttnSave = DialogButton("BttnSave", texts::ButtonSave(), ModalOk);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);
    // On the save button only Enter saves; Space, like Escape, cancels.
    OnEnter(BttnSave, [this] { BttnSave->click(); });
    OnKeys(BttnSave, {Qt::Key_Space, Qt::Key_Escape}, [this] { BttnCancel->click(); });
    ButtonKeys(BttnCancel, BttnCancel);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(24, 18, 24, 14);
    all->addLayout(form);
    all->addStretch();
    all->addLayout(ButtonRow({BttnSave, BttnCancel}, 16));

    // Tab goes down the three pickers in grid order, then to Save and Cancel.
    setTabOrder(ColorBackGround, ColorText);
    setTabOrder(ColorText, ColorError);
    setTabOrder(ColorError, BttnSave);
    setTabOrder(BttnSave, BttnCancel);
}

// Focus starts on Save so Enter saves at once; returns true only when the dialog ends with
// ModalOk.
bool TWindowSettings::Browse(const QColor &ValueColor)
{
    SetBackground(ValueColor);
    BttnSave->setFocus();
    return ShowModal() == ModalOk;
}

// Each getter returns the picker's current item data, which is no valid colour while the
// own-colour item is current.
QColor TWindowSettings::BackGround() const
{
    return ColorBackGround->Colour();
}
void TWindowSettings::SetBackGround(const QColor &Value)
{
    ColorBackGround->SetColour(Value);
}
QColor TWindowSettings::TextColor() const
{
    return ColorText->Colour();
}
void TWindowSettings::SetTextColor(const QColor &Value)
{
    ColorText->SetColour(Value);
}
QColor TWindowSettings::ErrorColor() const
{
    return ColorError->Colour();
}
void TWindowSettings::SetErrorColor(const QColor &Value)
{
    ColorError->SetColour(Value);
}

} // namespace lumir
