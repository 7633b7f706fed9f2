/*
 * Runs the region list as a modal grid and, when given a store, the administrator's changes to it.
 * Browse takes the regions, shows them through m_table, and keeps the store in m_admin only for
 * the length of the modal run. Each edit button builds a small form with AskFields, turns its
 * values into one RegionChange, and passes both steps to Change. Change applies the change, puts
 * the answer in the note, reads the regions back and shows them again. FitNote lets the dialog
 * grow when that answer needs more lines than were reserved.
 */
#include "dlgBaseRegion.h"

#include "app/AppTexts.h"
#include "dialogs/ListGrid.h"
#include "store/ReportStore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace lumir {

namespace {

// Values run from 0 to Maximum; a Value outside that range is clamped by QSpinBox.
QSpinBox *Code(QDialog &Form, int Maximum, int Value, const char *Name)
{
    auto *box = new QSpinBox(&Form);
    box->setObjectName(QLatin1String(Name));
    box->setRange(0, Maximum);
    box->setValue(Value);
    return box;
}

// Names are capped at 150 characters as typed.
QLineEdit *NameEntry(QDialog &Form, const QString &Value)
{
    auto *edit = new QLineEdit(Value, &Form);
    edit->setObjectName(QStringLiteral("RegionName"));
    edit->setMaxLength(150);
    return edit;
}

// The soum code "add soum" offers under Aimag: the next free one; 1 when it cannot be read (the add then says
// why it refuses).
int ProposedSoum(ReportStore *Admin, int Aimag)
{
    try {
        // Without a store the proposal is 0, and any answer of 0 or below becomes 1; a StoreError
        // also gives 1. For example, NextFreeSoum returning 7 proposes 7, while returning 0
        // proposes 1.
        const int soum = Admin ? Admin->NextFreeSoum(Aimag) : 0;
        return soum > 0 ? soum : 1;
    } catch (const StoreError &) {
        return 1;
    }
}

// Shows Form with its labelled fields (made on it, so that they are read after it closed); true when the user
// pressed "Хадгалах".
bool AskFields(QDialog &d, const char *Name, const QString &Title, const QList<std::pair<QString, QWidget *>> &Fields)
{
    d.setObjectName(QLatin1String(Name));
    d.setWindowTitle(Title);
    auto *form = new QFormLayout;
    for (const auto &[label, field] : Fields)
        form->addRow(label, field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Ok)->setText(texts::ButtonSave());
    buttons->button(QDialogButtonBox::Cancel)->setText(texts::ButtonCancel());
    // Neither button checks anything. A refusal comes later from the store, after the form has
    // closed and its values have been read.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&d] { d.done(ModalOk); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, [&d] { d.done(ModalCancel); });
    auto *all = new QVBoxLayout(&d);
    all->addLayout(form);
    all->addWidget(buttons);
    return RunModal(d) == ModalOk;
}

} // namespace

TWindowBaseRegionData::TWindowBaseRegionData(QWidget *Owner) : ToolDialog(Owner, QSize(494, 397))
{
    setObjectName(QStringLiteral("TWindowBaseRegionData"));
    setWindowTitle(QStringLiteral("Орон нутгийн нэршил"));

    using S = GridColumn::Show;
    GridColumn aimag{QStringLiteral("REGIONSA"), QStringLiteral("Аймаг/Хот"), 81, S::Number};
    aimag.RepeatHidden = true;
    GridColumn name{QStringLiteral("REGIONNAME"), QStringLiteral("Нэр"), 279};
    name.Stretch = true;
    GridViewRegion = new ListGrid(this, {
                                            aimag,
                                            {QStringLiteral("REGIONSS"), QStringLiteral("Сум/Дүүрэг"), 94, S::Number},
                                            name,
                                        });
    GridViewRegion->setObjectName(QStringLiteral("GridViewRegion"));
    GridViewRegion->setFrameShape(QFrame::NoFrame);
    GridViewRegion->setMinimumHeight(361);
    GridViewRegion->SetNumberEvery(5);
    GridViewRegion->EnableFind();

    // OK closes with ModalOk, and Return, Enter, Space and Escape on the button all press it.
    // Escape in the grid instead closes with ModalCancel, so the two Escapes give different
    // results.
    OKButton = DialogButton("OKButton", QStringLiteral("OK"), ModalOk, QSize(280, 25));
    OKButton->setDefault(true);
    OnKeys(OKButton, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}, [this] { OKButton->click(); });
    OnEscape(GridViewRegion, [this] { done(ModalCancel); });

    // The answer to a change has a place of its own between the list and the buttons, kept from the start so
    // that the dialog's fixed size counts it (see FitNote for a longer one).
    LabelNote = new QLabel(this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setWordWrap(true);
    LabelNote->setContentsMargins(6, 0, 6, 0);
    LabelNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines are reserved so the fixed size includes the note. It stays hidden until Browse
    // shows it for an administrator.
    LabelNote->setMinimumHeight(2 * LabelNote->fontMetrics().lineSpacing());
    LabelNote->hide();
    EditButtons = new QWidget(this);
    auto *edits = new QHBoxLayout(EditButtons);
    edits->setContentsMargins(6, 0, 6, 0);
    // Edit buttons never become the default button on focus, so Return keeps going to OK.
    const auto button = [&](const char *Name, const QString &Caption, const std::function<void()> &Run) {
        auto *b = new QPushButton(Caption, EditButtons);
        b->setObjectName(QLatin1String(Name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, Run);
        edits->addWidget(b);
    };
    button("BttnAddSoum", QStringLiteral("Сум нэмэх"), [this] {
        // The form lives only for this click. Its fields are read inside Change while it still
        // exists.
        QDialog form(this);
        const RegionEntry *at = Current();
        // With no current row, the aimag starts at 0.
        QSpinBox *aimag = Code(form, 99, at ? at->Aimag : 0, "RegionAimag");
        // A code no soum and nobody has yet, in the aimag chosen.
        QSpinBox *soum = Code(form, 99, ProposedSoum(m_admin, aimag->value()), "RegionSoum");
        // Changing the aimag asks the store for a new proposal and overwrites any soum already
        // typed.
        connect(aimag, &QSpinBox::valueChanged, soum,
                [this, soum](int Aimag) { soum->setValue(ProposedSoum(m_admin, Aimag)); });
        QLineEdit *name = NameEntry(form, QString());
        Change(
            [&] {
                return AskFields(form, "AddSoumDialog", QStringLiteral("Сум нэмэх"),
                                 {{QStringLiteral("Аймаг/Хот"), aimag},
                                  {QStringLiteral("Сум/Дүүрэг"), soum},
                                  {QStringLiteral("Нэр"), name}});
            },
            [&] {
                RegionChange change;
                change.What = RegionChange::Kind::AddSoum;
                change.Aimag = aimag->value();
                change.Soum = soum->value();
                change.Name = name->text();
                m_admin->ChangeRegion(change);
            },
            QStringLiteral("Сум нэмэв."));
    });
    button("BttnRename", QStringLiteral("Нэр солих"), [this] {
        QDialog form(this);
        const RegionEntry *at = Current();
        // The region to rename is fixed when the button is pressed, before the form is shown. With
        // no current row, both codes are 0.
        const int aimag = at ? at->Aimag : 0, soum = at ? at->Soum : 0;
        QLineEdit *name = NameEntry(form, at ? at->Name : QString());
        Change(
            [&] {
                return AskFields(form, "RenameDialog", QStringLiteral("Нэр солих"), {{QStringLiteral("Нэр"), name}});
            },
            [&] {
                RegionChange change;
                change.What = RegionChange::Kind::Rename;
                change.Aimag = aimag;
                change.Soum = soum;
                change.Name = name->text();
                m_admin->ChangeRegion(change);
            },
            QStringLiteral("Нэрийг солив."));
    });
    button("BttnMove", QStringLiteral("Шилжүүлэх"), [this] {
        QDialog form(this);
        const RegionEntry *at = Current();
        const int aimag = at ? at->Aimag : 0, soum = at ? at->Soum : 0;
        // The target starts at the current codes, so saving without changing them sends a move
        // onto the soum's own place.
        QSpinBox *toAimag = Code(form, 99, aimag, "RegionAimag");
        QSpinBox *toSoum = Code(form, 99, soum, "RegionSoum");
        Change(
            [&] {
                return AskFields(
                    form, "MoveDialog", QStringLiteral("Шилжүүлэх"),
                    {{QStringLiteral("Шинэ аймаг/хот"), toAimag}, {QStringLiteral("Шинэ сум/дүүрэг"), toSoum}});
            },
            [&] {
                RegionChange change;
                change.What = RegionChange::Kind::MoveSoum;
                change.Aimag = aimag;
                change.Soum = soum;
                change.ToAimag = toAimag->value();
                change.ToSoum = toSoum->value();
                m_admin->ChangeRegion(change);
            },
            QStringLiteral("Сумыг шилжүүлэв."));
    });
    // An area is the summary's line of an aimag: an aimag without one gets it, one with it is edited.
    button("BttnArea", QStringLiteral("Бүс"), [this] {
        QDialog form(this);
        const RegionEntry *at = Current();
        // The key starts at the current row's aimag. The name is filled only when the current row
        // has Soum 0; otherwise it starts empty.
        QSpinBox *key = Code(form, 99, at ? at->Aimag : 0, "AreaKey");
        QSpinBox *group = Code(form, 99, 1, "AreaGroup");
        QLineEdit *name = NameEntry(form, at && at->Soum == 0 ? at->Name : QString());
        QSpinBox *number = Code(form, 999, 1, "AreaNumber");
        Change(
            [&] {
                return AskFields(form, "AreaDialog", QStringLiteral("Бүс (нэгтгэлийн мөр)"),
                                 {{QStringLiteral("Аймаг/Хот"), key},
                                  {QStringLiteral("Бүс"), group},
                                  {QStringLiteral("Нэр"), name},
                                  {QStringLiteral("Дугаар"), number}});
            },
            [&] {
                RegionChange change;
                change.Area = AreaRecord{key->value(), group->value(), name->text(), number->value()};
                // Whether to add or edit is decided from the store's areas at save time: a key
                // already listed edits that area, and any other key adds one. A StoreError while
                // reading the areas is caught by Change like a refused change.
                const std::vector<AreaRecord> areas = m_admin->Areas();
                const bool known = std::any_of(areas.begin(), areas.end(),
                                               [&](const AreaRecord &A) { return A.Key == change.Area.Key; });
                change.What = known ? RegionChange::Kind::EditArea : RegionChange::Kind::AddArea;
                m_admin->ChangeRegion(change);
            },
            QStringLiteral("Бүсийг хадгалав."));
    });

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 6);
    all->setSpacing(6);
    all->addWidget(GridViewRegion, 1);
    all->addWidget(LabelNote);
    all->addWidget(EditButtons);
    all->addWidget(OKButton, 0, Qt::AlignHCenter);
}

QString TWindowBaseRegionData::Note() const
{
    return LabelNote->text();
}

void TWindowBaseRegionData::Change(const std::function<bool()> &Ask, const std::function<void()> &Apply,
                                   const QString &Done)
{
    // Without a store, or when the form was cancelled, nothing runs; the note keeps its text and
    // the list is not read again.
    if (!m_admin || !Ask())
        return;
    try {
        Apply();
        LabelNote->setText(Done);
    } catch (const StoreError &e) {
        LabelNote->setText(StoreErrorText(e));
    }
    // The list is read again even after a refusal. If that read fails, its reason replaces the
    // answer written just above.
    try {
        m_regions = m_admin->Regions();
    } catch (const StoreError &e) {
        // The list stays as it was shown; the note says why it could not be read again.
        LabelNote->setText(StoreErrorText(e));
    }
    FitNote();
    // The grid is rebound even after a failed read, from the m_regions that were kept.
    ShowRegions();
}

void TWindowBaseRegionData::ShowRegions()
{
    // The table carries five columns, including REGKEY and REGIONNODE, although the grid was
    // declared with three.
    m_table = GridTable{{QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
                         QStringLiteral("REGIONNODE"), QStringLiteral("REGIONNAME")},
                        {}};
    for (const RegionEntry &r : m_regions)
        m_table.Rows.append({r.Key, r.Aimag, r.Soum, r.Node, r.Name});
    GridViewRegion->Bind(&m_table);
}

const RegionEntry *TWindowBaseRegionData::Current() const
{
    // A row outside m_regions gives null. The pointer points into m_regions and is valid only
    // until Change or Browse replaces the list.
    const int row = GridViewRegion->CurrentRow();
    return row >= 0 && row < int(m_regions.size()) ? &m_regions[std::size_t(row)] : nullptr;
}

bool TWindowBaseRegionData::Locate(int Aimag, int Soum)
{
    // The first region with both codes equal becomes current.
    for (int r = 0; r < int(m_regions.size()); ++r)
        if (m_regions[std::size_t(r)].Aimag == Aimag && m_regions[std::size_t(r)].Soum == Soum) {
            GridViewRegion->SetCurrentRow(r);
            return true;
        }
    return false;
}

void TWindowBaseRegionData::FitNote()
{
    // A refusal that names many holders takes more lines than were kept: the dialog grows, the list keeps
    // its rows.
    if (!layout() || !isVisible())
        return;
    // With a word-wrapped note the layout's height depends on width, so it is computed for the
    // current width; otherwise the size hint is used. The dialog only grows, so a shorter note
    // later keeps the larger height.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height())
        setFixedHeight(needed);
}

int TWindowBaseRegionData::Browse(std::vector<RegionEntry> Regions, const QColor &ValueColor, ReportStore *Admin)
{
    SetBackground(ValueColor);
    // Regions is taken by value and moved in; the list and the store are held only while the
    // dialog runs.
    m_regions = std::move(Regions);
    m_admin = Admin;
    // The edit buttons and the note show only when a store was given.
    EditButtons->setVisible(Admin != nullptr);
    LabelNote->clear();
    LabelNote->setVisible(Admin != nullptr);
    ShowRegions();
    OKButton->setFocus();
    const int result = ShowModal();
    // After the modal run the grid is unbound before m_table is reset. m_admin is cleared, so
    // Change does nothing until the next Browse.
    GridViewRegion->Unbind();
    m_regions.clear();
    m_table = GridTable{};
    m_admin = nullptr;
    return result;
}

} // namespace lumir
