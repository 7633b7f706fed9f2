#pragma once
// The program's pictures, drawn in code: the emblem (window icon and dialogs), the main window's
// background picture and the tool-bar pictures.

#include <QIcon>
#include <QPixmap>

namespace lumir {

// Numbers of the tool-bar pictures.
enum class ToolPicture {
    User = 0,
    Entry = 1,
    Save = 2,
    Check = 3,
    Exit = 4,
    Export = 5,
    Config = 6,
    Calc = 7,
    Cascade = 17,
};

QPixmap EmblemPicture(int Size);
// The background picture of the main window, 374 × 371.
QPixmap FacePicture();
QIcon ToolIcon(ToolPicture Picture);

} // namespace lumir
