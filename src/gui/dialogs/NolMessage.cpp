/*
 * Builds the one-button message dialog and fills it anew on each call. BrowseMSG and BrowseERR fix
 * a caption and a text colour and hand over to ShowTEXT. ShowTEXT sets the colours and text, sizes
 * the label to the wrapped message, moves the button below it, resizes the dialog and runs it
 * modally. ShowAppMessage looks a code up in AppMessages and uses the core's error or normal text
 * colour.
 */
#include "NolMessage.h"

#include "app/AppCore.h"
#include "app/AppMessages.h"
#include "app/AppTexts.h"

#include <QLabel>
#include <QPushButton>

namespace lumir {

namespace {
// The label's fixed wrap width and its top-left corner in the dialog; ShowTEXT measures the text's
// height at this width.
constexpr int MessageWidth = 380;
constexpr int MessageLeft = 19;
constexpr int MessageTop = 9;
} // namespace

TToolMessage::TToolMessage(QWidget *Owner) : ToolDialog(Owner, QSize(412, 67))
{
    setObjectName(QStringLiteral("TToolMessage"));
    TitleMessage = new QLabel(this);
    TitleMessage->setObjectName(QStringLiteral("TitleMessage"));
    TitleMessage->setWordWrap(true);
    TitleMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TitleMessage->setTextFormat(Qt::PlainText);
    QFont f = TitleMessage->font();
    f.setPointSizeF(f.pointSizeF() + 1);
    TitleMessage->setFont(f);

    // The button closes with ModalOk, and its route takes Return, Enter, Space and Escape, so each
    // of these ends the dialog through the same click.
    BttnClose = DialogButton("BttnClose", texts::ButtonYes(), ModalOk, QSize(120, 25));
    OnKeys(BttnClose, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}, [this] { BttnClose->click(); });
}

void TToolMessage::BrowseMSG(const QColor &SenderColor, const QString &Sender)
{
    ShowTEXT(SenderColor, Qt::white, QStringLiteral("Анхааруулга"), Sender);
}

void TToolMessage::BrowseERR(const QColor &SenderColor, const QString &Sender)
{
    ShowTEXT(SenderColor, Qt::red, QStringLiteral("Алдааны мэдээлэл"), Sender);
}

void TToolMessage::ShowTEXT(const QColor &ValueColor, const QColor &ValueCText, const QString &ValueCaption,
                            const QString &ValueText)
{
    setWindowTitle(ValueCaption);
    SetBackground(ValueColor);
    TitleMessage->setText(ValueText);
    QPalette p = TitleMessage->palette();
    p.setColor(QPalette::WindowText, ValueCText);
    TitleMessage->setPalette(p);
    // The text wraps at a fixed width; a long message makes the dialog taller rather than being cut off.
    const int textHeight = std::max(TitleMessage->heightForWidth(MessageWidth), TitleMessage->fontMetrics().height());
    TitleMessage->setGeometry(MessageLeft, MessageTop, MessageWidth, textHeight);
    // The button sits at 37 or 6 below the text, whichever is lower; e.g. a text 54 high puts it
    // at 9+54+6=69 and makes the dialog 69+25+5=99 high.
    const int buttonTop = std::max(37, MessageTop + textHeight + 6);
    BttnClose->move(149, buttonTop);
    // ShowModal fixes a layout-less dialog at its current size, so the limits left by an earlier
    // message are lifted before resize can shrink or grow it.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(412, std::max(67, buttonTop + 25 + 5));
    BttnClose->setFocus();
    ShowModal();
}

void ShowAppMessage(TToolMessage &Dialog, const TAppCore &Core, int Code)
{
    const AppMessageText m = AppMessage(Code);
    Dialog.ShowTEXT(Core.ColorBackground, m.Error ? Core.ColorError : Core.ColorText, m.Caption, m.Text);
}

} // namespace lumir
