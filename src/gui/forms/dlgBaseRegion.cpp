#include "dlgBaseRegion.h"

#include "app/AppTexts.h"
#include "data/AppDATA.h"
#include "data/RegionAdmin.h"
#include "dialogs/DatasetGrid.h"
#include "sql/DataError.h"
#include "sql/Dataset.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumir {

namespace {

QSpinBox *Code(QDialog &Form, int Maximum, int Value, const char *Name)
{
    auto *box = new QSpinBox(&Form);
    box->setObjectName(QLatin1String(Name));
    box->setRange(0, Maximum);
    box->setValue(Value);
    return box;
}

QLineEdit *NameEntry(QDialog &Form, const QString &Value)
{
    auto *edit = new QLineEdit(Value, &Form);
    edit->setObjectName(QStringLiteral("RegionName"));
    edit->setMaxLength(150);
    return edit;
}

// The soum code "add soum" offers under Aimag: the next free one; 1 when it cannot be read (the add then says
// why it refuses).
int ProposedSoum(TAppDB *Admin, int Aimag)
{
    try {
        const int soum = Admin ? NextFreeSoum(*Admin, Aimag) : 0;
        return soum > 0 ? soum : 1;
    } catch (const DataError &) {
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
    GridViewRegion =
        new DatasetGrid(this, {
                                  aimag,
                                  {QStringLiteral("REGIONSS"), QStringLiteral("Сум/Дүүрэг"), 94, S::Number},
                                  name,
                              });
    GridViewRegion->setObjectName(QStringLiteral("GridViewRegion"));
    GridViewRegion->setFrameShape(QFrame::NoFrame);
    GridViewRegion->setMinimumHeight(361);
    GridViewRegion->SetNumberEvery(5);
    GridViewRegion->EnableFind();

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
    LabelNote->setMinimumHeight(2 * LabelNote->fontMetrics().lineSpacing());
    LabelNote->hide();
    EditButtons = new QWidget(this);
    auto *edits = new QHBoxLayout(EditButtons);
    edits->setContentsMargins(6, 0, 6, 0);
    const auto button = [&](const char *Name, const QString &Caption, const std::function<void()> &Run) {
        auto *b = new QPushButton(Caption, EditButtons);
        b->setObjectName(QLatin1String(Name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, Run);
        edits->addWidget(b);
    };
    const auto current = [this](const char *Field) {
        return m_table && !m_table->IsEmpty() ? m_table->AsInteger(QLatin1String(Field)) : 0;
    };
    button("BttnAddSoum", QStringLiteral("Сум нэмэх"), [this, current] {
        QDialog form(this);
        QSpinBox *aimag = Code(form, 99, current("REGIONSA"), "RegionAimag");
        // A code no soum and nobody has yet, in the aimag chosen.
        QSpinBox *soum = Code(form, 99, ProposedSoum(m_admin, aimag->value()), "RegionSoum");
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
            [&] { AddSoum(*m_admin, aimag->value(), soum->value(), name->text()); }, QStringLiteral("Сум нэмэв."));
    });
    button("BttnRename", QStringLiteral("Нэр солих"), [this, current] {
        QDialog form(this);
        const int aimag = current("REGIONSA"), soum = current("REGIONSS");
        QLineEdit *name = NameEntry(
            form, m_table && !m_table->IsEmpty() ? m_table->AsString(QStringLiteral("REGIONNAME")) : QString());
        Change(
            [&] {
                return AskFields(form, "RenameDialog", QStringLiteral("Нэр солих"), {{QStringLiteral("Нэр"), name}});
            },
            [&] { RenameRegion(*m_admin, aimag, soum, name->text()); }, QStringLiteral("Нэрийг солив."));
    });
    button("BttnMove", QStringLiteral("Шилжүүлэх"), [this, current] {
        QDialog form(this);
        const int aimag = current("REGIONSA"), soum = current("REGIONSS");
        QSpinBox *toAimag = Code(form, 99, aimag, "RegionAimag");
        QSpinBox *toSoum = Code(form, 99, soum, "RegionSoum");
        Change(
            [&] {
                return AskFields(
                    form, "MoveDialog", QStringLiteral("Шилжүүлэх"),
                    {{QStringLiteral("Шинэ аймаг/хот"), toAimag}, {QStringLiteral("Шинэ сум/дүүрэг"), toSoum}});
            },
            [&] { MoveSoum(*m_admin, aimag, soum, toAimag->value(), toSoum->value()); },
            QStringLiteral("Сумыг шилжүүлэв."));
    });
    // An area is the summary's line of an aimag: an aimag without one gets it, one with it is edited.
    button("BttnArea", QStringLiteral("Бүс"), [this, current] {
        QDialog form(this);
        QSpinBox *key = Code(form, 99, current("REGIONSA"), "AreaKey");
        QSpinBox *group = Code(form, 99, 1, "AreaGroup");
        QLineEdit *name = NameEntry(form, m_table && !m_table->IsEmpty() && current("REGIONSS") == 0
                                              ? m_table->AsString(QStringLiteral("REGIONNAME"))
                                              : QString());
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
                const AreaRecord area{key->value(), group->value(), name->text(), number->value()};
                m_admin->ActionBaseArea(0);
                if (m_admin->TViewArea().Locate(QStringLiteral("AREAKEY"), area.Key))
                    EditArea(*m_admin, area);
                else
                    AddArea(*m_admin, area);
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
    if (!m_admin || !Ask())
        return;
    try {
        Apply();
        LabelNote->setText(Done);
    } catch (const DataError &e) {
        LabelNote->setText(e.Message());
    }
    FitNote();
    GridViewRegion->Unbind();
    m_admin->ActionBaseRegion();
    m_table->SetFiltered(false);
    m_table->First();
    GridViewRegion->Bind(m_table);
}

void TWindowBaseRegionData::FitNote()
{
    // A refusal that names many holders takes more lines than were kept: the dialog grows, the list keeps
    // its rows.
    if (!layout() || !isVisible())
        return;
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height())
        setFixedHeight(needed);
}

int TWindowBaseRegionData::Browse(Dataset &ValueTable, const QColor &ValueColor, TAppDB *Admin)
{
    SetBackground(ValueColor);
    m_table = &ValueTable;
    m_admin = Admin;
    EditButtons->setVisible(Admin != nullptr);
    LabelNote->clear();
    LabelNote->setVisible(Admin != nullptr);
    // A consolidated report may have left the list on one aimag's soums.
    ValueTable.First();
    ValueTable.SetFiltered(false);
    GridViewRegion->Bind(&ValueTable);
    OKButton->setFocus();
    const int result = ShowModal();
    GridViewRegion->Unbind();
    m_table = nullptr;
    m_admin = nullptr;
    return result;
}

} // namespace lumir
