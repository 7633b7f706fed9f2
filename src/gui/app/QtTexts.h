#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus, the child windows' menu) in Mongolian: our
// catalogue of them is compiled into the program and installed at start, whatever the desktop's language.

class QCoreApplication;

namespace lumir {

// False when the catalogue could not be loaded; Qt's texts then stay English.
bool InstallQtTexts(QCoreApplication &App);

} // namespace lumir
