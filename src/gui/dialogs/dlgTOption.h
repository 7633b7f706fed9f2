#pragma once
// Choosing the three interface colours for the run.

#include "ToolDialog.h"

#include <QComboBox>

class QPushButton;

namespace lumir {

// A drop-down list of colours with swatches. Any colour can be selected: one that is not in the list is
// added to it, and the last item asks for a colour of one's own.
class ColourPicker : public QComboBox {
    Q_OBJECT
public:
    explicit ColourPicker(QWidget *Parent);
    QColor Colour() const;
    void SetColour(const QColor &Value);

private:
    void Picked(int Index);
    int AddColour(const QColor &Value, const QString &Name);

    int m_last = 0;
};

class TWindowSettings : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowSettings(QWidget *Owner);

    bool Browse(const QColor &ValueColor);

    QColor BackGround() const;
    void SetBackGround(const QColor &Value);
    QColor TextColor() const;
    void SetTextColor(const QColor &Value);
    QColor ErrorColor() const;
    void SetErrorColor(const QColor &Value);

private:
    ColourPicker *ColorBackGround;
    ColourPicker *ColorText;
    ColourPicker *ColorError;
    QPushButton *BttnSave;
    QPushButton *BttnCancel;
};

} // namespace lumir
