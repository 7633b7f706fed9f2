#pragma once
// What Qt's own parts of the program read and look like, set up once at start (by the program and by the
// window tests alike).

class QCoreApplication;

namespace lumir {

// Qt's own texts (file dialogs, standard buttons, context menus, the child windows' menu) in Mongolian:
// our catalogue of them is compiled into the program and installed whatever the desktop's language. False
// when it could not be loaded; Qt's texts then stay English.
bool InstallQtTexts(QCoreApplication &App);

// The focused push button carries a dotted frame inside its border. Our dialogs are driven by keys (Enter
// moves on, Enter or Space presses the focused button), and the desktop style marks the focus faintly, if at
// all, and only after a Tab.
void InstallFocusMarks();

} // namespace lumir
