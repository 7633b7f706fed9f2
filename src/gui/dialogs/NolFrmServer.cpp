/*
 * Builds and runs the database connection dialog. An editable kind box lists the server kinds in
 * enum order from in-memory to service. Below it are entries for the server name or file,
 * database, user and password, a SQL Server authentication choice, and a CA file for the service,
 * with browse buttons where a file is meant. FitFieldsToKind shows or enables the rows a kind
 * uses; it runs from Browse and, through KindLeft, whenever the kind box is left or an item is
 * picked. Browse fills the fields from ValueServer unless Sender is set, and Server reads them
 * back into a record that it also stores in ValueServer.
 */
#include "NolFrmServer.h"

#include "FileDialogs.h"
#include "app/AppTexts.h"
#include "engine/Dsn.h"
#include "foundation/NolCore.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace lumir {

namespace {

// The constructor adds one item per kind starting at index 0, so an item index equals its kind
// only while KindMemory is 0. Server and FitFieldsToKind compare indexes against these values.
constexpr int KindMemory = int(NolEnumBaseServer::VelBaseServerMemory);
constexpr int KindFile = int(NolEnumBaseServer::VelBaseServerFile);
constexpr int KindMSSQL = int(NolEnumBaseServer::VelBaseServerMSSQL);
constexpr int KindService = int(NolEnumBaseServer::VelBaseServerService);

// Shared builder for the line entries: fixed 220 width, length cap, cue text, bottom-line frame
// and, for Secret, masked echo.
QLineEdit *MakeEntry(QWidget *Parent, const char *Name, int MaxLength, const QString &Cue, bool Secret = false)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setMaxLength(MaxLength);
    e->setPlaceholderText(Cue);
    e->setFixedWidth(220);
    if (Secret)
        e->setEchoMode(QLineEdit::Password);
    BottomLineFrame(e);
    return e;
}

} // namespace

TToolBaseServer::TToolBaseServer(QWidget *Owner)
    : ToolDialog(Owner, QSize(399, 241), Qt::WindowStaysOnTopHint), ValueServer(DefaultBaseServer())
{
    setObjectName(QStringLiteral("TToolBaseServer"));
    setWindowTitle(QStringLiteral("Мэдээллийн бааз"));

    EntryServer = new QComboBox(this);
    EntryServer->setObjectName(QStringLiteral("EntryServer"));
    EntryServer->setEditable(true);
    // Editable so a kind can be typed, but NoInsert keeps typed text out of the list, so the item
    // indexes keep matching the kinds.
    EntryServer->setInsertPolicy(QComboBox::NoInsert);
    for (int k = KindMemory; k <= KindService; ++k)
        EntryServer->addItem(BaseServerText(NolEnumBaseServer(k)));
    EntryServer->setFixedWidth(221);

    EntryBaseServer = MakeEntry(this, "EntryBaseServer", 120, QStringLiteral("Server Name"));
    BttnBaseFile = new QToolButton(this);
    BttnBaseFile->setObjectName(QStringLiteral("BttnBaseFile"));
    BttnBaseFile->setText(QStringLiteral("…"));
    BttnBaseFile->setToolTip(QStringLiteral("Мэдээллийн баазын файл сонгох"));
    // The browse buttons take no focus, so Tab never stops on them and the tab order below runs
    // through the entries only.
    BttnBaseFile->setFocusPolicy(Qt::NoFocus);
    connect(BttnBaseFile, &QToolButton::clicked, this, &TToolBaseServer::AskDatabaseFile);
    EntryBaseName = MakeEntry(this, "EntryBaseName", 35, QStringLiteral("Database Name"));
    EntryUserName = MakeEntry(this, "EntryUserName", 35, QStringLiteral("Username"));
    EntryPassword = MakeEntry(this, "EntryPassword", 35, QStringLiteral("Password"), true);

    RadioAuthent = new QGroupBox(QStringLiteral("Хандалтын эрх"), this);
    RadioAuthent->setObjectName(QStringLiteral("RadioAuthent"));
    RadioAuthent->setFlat(true);
    RadioAuthentBase = new QRadioButton(QStringLiteral("Мэдээллийн бааз"), RadioAuthent);
    RadioAuthentBase->setObjectName(QStringLiteral("RadioAuthentBase"));
    RadioAuthentUser = new QRadioButton(QStringLiteral("Хэрэглэгчийн эрх"), RadioAuthent);
    RadioAuthentUser->setObjectName(QStringLiteral("RadioAuthentUser"));
    auto *radios = new QHBoxLayout(RadioAuthent);
    radios->setContentsMargins(4, 2, 4, 2);
    radios->addWidget(RadioAuthentBase);
    radios->addWidget(RadioAuthentUser);

    // The service's authority: a certificate file, with its own browse button. It shares the last row with the
    // authentication choice, which belongs to SQL Server alone.
    EntryCaFile = MakeEntry(this, "EntryCaFile", 260, QStringLiteral("Итгэмжлэх гэрчилгээ (PEM)"));
    BttnCaFile = new QToolButton(this);
    BttnCaFile->setObjectName(QStringLiteral("BttnCaFile"));
    BttnCaFile->setText(QStringLiteral("…"));
    BttnCaFile->setToolTip(QStringLiteral("Итгэмжлэх гэрчилгээний (CA) файл сонгох"));
    BttnCaFile->setFocusPolicy(Qt::NoFocus);
    connect(BttnCaFile, &QToolButton::clicked, this, &TToolBaseServer::AskCaFile);

    BttnLogin = DialogButton("BttnLogin", texts::ButtonLogin(), ModalOk);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(9);
    TitledRow(form, 0, "TitleServer", QStringLiteral("Сервэр:"), EntryServer);
    // The title label is kept because FitFieldsToKind renames this row for each kind.
    TitleBaseServer = TitledRow(form, 1, "TitleBaseServer", QStringLiteral("Сервэрийн нэр:"), EntryBaseServer);
    TitledRow(form, 2, "TitleBaseName", QStringLiteral("Мэдээллийн бааз:"), EntryBaseName);
    TitledRow(form, 3, "TitleUsername", QStringLiteral("Хэрэглэгч:"), EntryUserName);
    TitledRow(form, 4, "TitlePassword", QStringLiteral("Нууц үг:"), EntryPassword);
    form->addWidget(BttnBaseFile, 1, 2);
    // Keeps column 2 as wide as the browse button.
    form->setColumnMinimumWidth(2, BttnBaseFile->sizeHint().width());
    // The authentication group and the CA row share grid row 5. FitFieldsToKind never shows both,
    // since one needs MSSQL and the other the service.
    form->addWidget(RadioAuthent, 5, 0, 1, 3);
    TitleCaFile = TitledRow(form, 5, "TitleCaFile", QStringLiteral("CA файл:"), EntryCaFile);
    form->addWidget(BttnCaFile, 5, 2);

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    right->addLayout(ButtonRow({BttnLogin, BttnCancel}, 28));
    SetEmblemLayout(right, QMargins(6, 10, 8, 12));

    setTabOrder(EntryServer, EntryBaseServer);
    setTabOrder(EntryBaseServer, EntryBaseName);
    setTabOrder(EntryBaseName, EntryUserName);
    setTabOrder(EntryUserName, EntryPassword);
    setTabOrder(EntryPassword, EntryCaFile);
    setTabOrder(EntryCaFile, RadioAuthentBase);
    setTabOrder(RadioAuthentBase, RadioAuthentUser);
    setTabOrder(RadioAuthentUser, BttnLogin);
    setTabOrder(BttnLogin, BttnCancel);

    // Keys: Enter walks forward, Escape cancels, except on the authentication choice.
    OnEnter(EntryServer, [this] { EntryBaseServer->setFocus(Qt::TabFocusReason); });
    OnEscape(EntryServer, [this] { BttnCancel->click(); });
    for (QLineEdit *e : {EntryBaseServer, EntryBaseName, EntryUserName, EntryPassword, EntryCaFile})
        EntryKeys(e, BttnCancel);
    for (QRadioButton *r : {RadioAuthentBase, RadioAuthentUser}) {
        EntryKeys(r, nullptr);
        // An empty Escape handler keeps Escape on the choice from reaching cancel.
        OnEscape(r, [] {});
    }
    ButtonKeys(BttnLogin, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);

    // Refitting happens when the box loses focus, which covers typed text, and on activated, which
    // covers a picked item; typing alone does not refit.
    OnFocusOut(EntryServer, [this](Qt::FocusReason) { KindLeft(); });
    connect(EntryServer, &QComboBox::activated, this, [this] { KindLeft(); });
}

bool TToolBaseServer::Browse(const QColor &SenderColor, bool Sender)
{
    SetBackground(SenderColor);
    EntryServer->setCurrentIndex(KindMemory);
    // The edit text is set as well because an editable box's text can differ from its current
    // item.
    EntryServer->setEditText(EntryServer->itemText(KindMemory));
    for (QLineEdit *e : {EntryBaseServer, EntryBaseName, EntryUserName, EntryPassword, EntryCaFile})
        e->clear();
    RadioAuthentBase->setChecked(true);
    // A true Sender keeps the reset fields. A false one reloads the last record kept by Server, or
    // the default given in the constructor.
    if (!Sender) {
        const int kind = int(ValueServer.rcdServerType);
        // The stored kind is used directly as an item index.
        EntryServer->setCurrentIndex(kind);
        EntryServer->setEditText(EntryServer->itemText(kind));
        EntryBaseServer->setText(ValueServer.rcdServerName);
        EntryBaseName->setText(ValueServer.rcdDataWare);
        EntryUserName->setText(ValueServer.rcdUsername);
        EntryPassword->setText(ValueServer.rcdPassword);
        EntryCaFile->setText(ValueServer.rcdCaFile);
        (ValueServer.rcdAuth ? RadioAuthentBase : RadioAuthentUser)->setChecked(true);
    }
    // Refits from the current index and does not call KindLeft, so empty database and user fields
    // are not filled in here.
    FitFieldsToKind(EntryServer->currentIndex());
    EntryBaseServer->setFocus();
    return ShowModal() == ModalOk;
}

NolRecsBaseServer TToolBaseServer::Server()
{
    // A typed text that names no kind counts as the in-memory kind.
    const int item = EntryServer->findText(EntryServer->currentText(), Qt::MatchExactly);
    NolRecsBaseServer r;
    // Typed text that matches no item gives -1 and so the in-memory kind, as does item 0.
    r.rcdServerType =
        (item >= KindFile && item <= KindService) ? NolEnumBaseServer(item) : NolEnumBaseServer::VelBaseServerMemory;
    r.rcdServerName = TextTrim(EntryBaseServer->text());
    if (item == KindService) {
        // The address as the programs write it (https:// may be typed or left out); one that names no service is
        // kept as typed and refused, with its reason, when the program reaches for it. Nothing of a database
        // account belongs to this kind.
        const QString typed = r.rcdServerName.contains(QLatin1String("://"))
                                  ? r.rcdServerName
                                  : QStringLiteral("https://") + r.rcdServerName;
        if (const DsnResult d = ParseDsn(typed); d.Ok && d.Profile.rcdServerType == r.rcdServerType)
            r.rcdServerName = d.Profile.rcdServerName;
        r.rcdCaFile = TextTrim(EntryCaFile->text());
        // The service record leaves the database, user and password empty and rcdAuth untouched.
        ValueServer = r;
        return r;
    }
    // Normalised here, so ValueServer holds the same text that the next Browse shows back.
    r.rcdDataWare = TextUpper(TextTrim(EntryBaseName->text()));
    r.rcdUsername = TextLower(TextTrim(EntryUserName->text()));
    r.rcdPassword = TextTrim(EntryPassword->text());
    // Only SQL Server reads the radio choice. Every other kind stores true, which Browse shows as
    // the database choice.
    r.rcdAuth = r.rcdServerType == NolEnumBaseServer::VelBaseServerMSSQL ? RadioAuthentBase->isChecked() : true;
    // Stored so that the next Browse with Sender false shows what was returned.
    ValueServer = r;
    return r;
}

// Only the fields a kind uses can be edited: the in-memory database needs none, the embedded one only
// its file, a server everything; the authentication choice belongs to SQL Server alone.
void TToolBaseServer::FitFieldsToKind(int Item)
{
    const bool service = Item == KindService;
    // Any kind after File other than the service counts as a server, MSSQL included. For the
    // in-memory kind and for -1, all three flags are false, so only the kind box stays editable.
    const bool server = Item > KindFile && !service;
    const bool file = Item == KindFile;
    EntryBaseServer->setEnabled(server || file || service);
    BttnBaseFile->setVisible(file);
    TitleBaseServer->setText(file      ? QStringLiteral("Баазын файл:")
                             : service ? QStringLiteral("Сервисийн хаяг:")
                                       : QStringLiteral("Сервэрийн нэр:"));
    EntryBaseServer->setPlaceholderText(file      ? QStringLiteral("Database File")
                                        : service ? QStringLiteral("https://host:port")
                                                  : QStringLiteral("Server Name"));
    for (QLineEdit *e : {EntryBaseName, EntryUserName, EntryPassword})
        e->setEnabled(server);
    // The service holds the database account itself: its rows are not shown at all (greyed, they still showed
    // the name and the user of a database this kind never reaches).
    for (const char *name : {"TitleBaseName", "EntryBaseName", "TitleUsername", "EntryUserName", "TitlePassword",
                             "EntryPassword"})
        if (QWidget *w = findChild<QWidget *>(QLatin1String(name)))
            w->setVisible(!service);
    RadioAuthent->setVisible(Item == KindMSSQL);
    // Spelled out as std::initializer_list<QWidget *> because a braced list of differently typed
    // pointers cannot be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{TitleCaFile, EntryCaFile, BttnCaFile})
        w->setVisible(service);
}

void TToolBaseServer::KindLeft()
{
    // The same exact-text lookup as Server, so text matching no item refits as -1.
    const int item = EntryServer->findText(EntryServer->currentText(), Qt::MatchExactly);
    FitFieldsToKind(item);
    // An embedded database has no login of its own; it still needs a name and a user to count as
    // identified, so a switch to it fills empty fields with the embedded ones.
    if (item == KindMemory || item == KindFile) {
        // The embedded defaults come from parsing the "memory:" DSN.
        const NolRecsBaseServer embedded = ParseDsn(QStringLiteral("memory:")).Profile;
        // Only empty fields are filled, so a name typed before switching survives. For the
        // in-memory kind, the server name is overwritten either way.
        if (EntryBaseName->text().trimmed().isEmpty())
            EntryBaseName->setText(embedded.rcdDataWare);
        if (EntryUserName->text().trimmed().isEmpty())
            EntryUserName->setText(embedded.rcdUsername);
        if (item == KindMemory)
            EntryBaseServer->setText(embedded.rcdServerName);
    }
}

void TToolBaseServer::AskDatabaseFile()
{
    QFileDialog ask(this, QStringLiteral("Мэдээллийн баазын файл"));
    ask.setObjectName(QStringLiteral("AskDatabaseFile"));
    ask.setNameFilters({QStringLiteral("SQLite (*.db *.sqlite *.sqlite3)"), QStringLiteral("Бүх файл (*)")});
    // AnyFile lets a database file be named even if it does not exist yet, unlike the CA file
    // below, which must exist.
    ask.setFileMode(QFileDialog::AnyFile);
    ask.setAcceptMode(QFileDialog::AcceptOpen);
    // An empty answer leaves the entry as it was.
    if (const QString file = AskFileName(ask, EntryBaseServer->text()); !file.isEmpty())
        EntryBaseServer->setText(file);
    // Focus goes back to the entry, since the browse button never holds it.
    EntryBaseServer->setFocus();
}

void TToolBaseServer::AskCaFile()
{
    QFileDialog ask(this, QStringLiteral("Итгэмжлэх гэрчилгээний (CA) файл"));
    ask.setObjectName(QStringLiteral("AskCaFile"));
    ask.setNameFilters({QStringLiteral("PEM (*.pem *.crt)"), QStringLiteral("Бүх файл (*)")});
    // ExistingFile accepts only a file that is already there.
    ask.setFileMode(QFileDialog::ExistingFile);
    ask.setAcceptMode(QFileDialog::AcceptOpen);
    // As for the database file, an empty answer keeps what was typed.
    if (const QString file = AskFileName(ask, EntryCaFile->text()); !file.isEmpty())
        EntryCaFile->setText(file);
    EntryCaFile->setFocus();
}

} // namespace lumir
