#pragma once
// Shared helpers of the window tests: a keyring that keeps passwords in memory, and a script that answers
// the modal dialogs through the program's modal seam and writes down every dialog it was shown.

#include "app/PasswordVault.h"
#include "dialogs/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <functional>
#include <map>

namespace lumir::test {

class MemoryVault final : public PasswordVault {
public:
    bool Store(const QString &Account, const QString &Password) override
    {
        m_kept[Account] = Password;
        return true;
    }
    std::optional<QString> Load(const QString &Account) override
    {
        if (auto it = m_kept.find(Account); it != m_kept.end())
            return *it;
        return std::nullopt;
    }
    void Remove(const QString &Account) override { m_kept.remove(Account); }

private:
    QHash<QString, QString> m_kept;
};

// One line per dialog shown: its object name, then its caption and its message where it has one,
// separated by " | ".
inline QString DescribeDialog(const QDialog &Dialog)
{
    QString line = Dialog.objectName();
    if (auto *box = qobject_cast<const QMessageBox *>(&Dialog))
        return line + QStringLiteral(" | ") + box->text() + QStringLiteral(" | ") + box->informativeText();
    if (auto *message = Dialog.findChild<QLabel *>(QStringLiteral("TitleMessage")))
        return line + QStringLiteral(" | ") + Dialog.windowTitle() + QStringLiteral(" | ") + message->text();
    return line;
}

// Answers the dialogs shown while it lives. An answer is chosen by the dialog's object name; a dialog
// without one is closed with ModalNone. Every dialog shown is written down in Shown.
class ModalScript {
public:
    using Answer = std::function<int(QDialog &)>;

    ModalScript()
    {
        m_previous = SetModalRunner([this](QDialog &Dialog) {
            Shown << DescribeDialog(Dialog);
            auto it = m_answers.find(Dialog.objectName());
            return it == m_answers.end() ? int(ModalNone) : it->second(Dialog);
        });
    }
    ~ModalScript() { SetModalRunner(std::move(m_previous)); }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    ModalScript &On(const QString &Name, Answer A)
    {
        m_answers[Name] = std::move(A);
        return *this;
    }
    ModalScript &On(const QString &Name, int Result)
    {
        return On(Name, [Result](QDialog &) { return Result; });
    }

    QStringList Shown;

private:
    std::map<QString, Answer> m_answers;
    ModalRunner m_previous;
};

// Shows Dialog for real (not modally), waits until it is active, runs Body on it and returns the
// result the dialog was closed with (ModalNone when Body left it open).
inline int Interact(QDialog &Dialog, const std::function<void(QDialog &)> &Body)
{
    Dialog.setResult(ModalNone);
    Dialog.show();
    Dialog.activateWindow();
    // A dialog shown again may still count as the active window from its last showing; wait until the
    // application has really made it active again.
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &Dialog; }, 200))
        QApplication::setActiveWindow(&Dialog);
    if (QApplication::activeWindow() != &Dialog)
        qWarning("dialog did not become active");
    Body(Dialog);
    const int result = Dialog.isVisible() ? int(ModalNone) : Dialog.result();
    Dialog.hide();
    return result;
}

// The child control Name of Parent; a missing one ends the test program.
template <typename T> T *Child(QObject &Parent, const char *Name)
{
    T *c = Parent.findChild<T *>(QLatin1String(Name));
    if (!c)
        qFatal("no child %s", Name);
    return c;
}

inline QString FocusName()
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// Whether the test runs on an X server (scripts/with-x11.sh), where keys travel through the server as a
// user's do, rather than offscreen.
inline bool OnXServer()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Presses a key as the user would: through the X server with xdotool (XName: the key in its words,
// "ctrl+w"), else straight to the focused widget.
inline void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers, const char *XName)
{
    if (OnXServer()) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(XName)});
        QVERIFY2(xdotool.waitForFinished(5000) && xdotool.exitCode() == 0, "xdotool could not press the key");
        // The key travels through the server; let it arrive.
        QTest::qWait(150);
    } else {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the focus");
        QTest::keyClick(target, Key, Modifiers);
    }
}

inline void Press(Qt::Key Key, const char *XName)
{
    Press(Key, Qt::NoModifier, XName);
}

} // namespace lumir::test
