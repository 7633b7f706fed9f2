#pragma once
// Editing a connection profile: server kind, server (or, for the embedded kind, the database file; for the
// service, its https:// address), database, login, password and, for SQL Server only, how to authenticate;
// for the service only the authority's certificate file (its database and account are the service's own,
// and the program keeps none). The dialog only collects and cleans; its caller stores the profile and
// connects.

#include "ToolDialog.h"
#include "foundation/NolServer.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace lumir {

class TToolBaseServer : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolBaseServer(QWidget *Owner);

    // Sender true starts with empty controls; false starts from the record given to SetServer.
    bool Browse(const QColor &SenderColor, bool Sender);

    // Reading rebuilds the record from the controls (cleaned, see the .cpp) and keeps it.
    NolRecsBaseServer Server();
    void SetServer(const NolRecsBaseServer &Value) { ValueServer = Value; }

private:
    void KindLeft();
    void FitFieldsToKind(int Item);
    void AskDatabaseFile();
    void AskCaFile();

    NolRecsBaseServer ValueServer;
    QComboBox *EntryServer;
    QLabel *TitleBaseServer;
    QLineEdit *EntryBaseServer;
    QToolButton *BttnBaseFile;
    QLineEdit *EntryBaseName;
    QLineEdit *EntryUserName;
    QLineEdit *EntryPassword;
    QGroupBox *RadioAuthent;
    QRadioButton *RadioAuthentBase;
    QRadioButton *RadioAuthentUser;
    QLabel *TitleCaFile;
    QLineEdit *EntryCaFile;
    QToolButton *BttnCaFile;
    QPushButton *BttnLogin;
    QPushButton *BttnCancel;
};

} // namespace lumir
