/*
 * Sets up two application-wide looks: Qt's own texts from a Mongolian translation compiled into
 * the resources, and a proxy style that marks the focused push button with a dotted frame.
 */
#include "AppLook.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>

namespace lumir {

namespace {

class FocusMarkStyle : public QProxyStyle {
public:
    // Draws the button as the base style does first, and only then, for a focused push button,
    // adds a one-pixel dotted rectangle in the button-text colour, inset 3 pixels at the top-left
    // and 4 at the bottom-right. Save and restore keep this pen and brush out of later drawing.
    void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget) const override
    {
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
        if (Element != CE_PushButton || !(Option->state & State_HasFocus))
            return;
        Painter->save();
        Painter->setPen(QPen(Option->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
        Painter->setBrush(Qt::NoBrush);
        Painter->drawRect(Option->rect.adjusted(3, 3, -4, -4));
        Painter->restore();
    }
};

} // namespace

bool InstallQtTexts(QCoreApplication &App)
{
    // Parented to App so it lives as long as the application. When loading or installing fails it
    // is deleted at once, so no unused translator stays behind.
    auto *texts = new QTranslator(&App);
    if (!texts->load(QStringLiteral(":/translations/qtbase_mn.qm")) || !QCoreApplication::installTranslator(texts)) {
        delete texts;
        return false;
    }
    return true;
}

void InstallFocusMarks()
{
    // Over the desktop's own style; the application owns it from here on.
    QApplication::setStyle(new FocusMarkStyle);
}

} // namespace lumir
