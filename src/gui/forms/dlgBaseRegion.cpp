#include "dlgBaseRegion.h"

#include "data/Dataset.h"
#include "dialogs/DatasetGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumir {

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

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 6);
    all->setSpacing(6);
    all->addWidget(GridViewRegion, 1);
    all->addWidget(OKButton, 0, Qt::AlignHCenter);
}

int TWindowBaseRegionData::Browse(Dataset &ValueTable, const QColor &ValueColor)
{
    SetBackground(ValueColor);
    // A consolidated report may have left the list on one aimag's soums.
    ValueTable.First();
    ValueTable.SetFiltered(false);
    GridViewRegion->Bind(&ValueTable);
    OKButton->setFocus();
    const int result = ShowModal();
    GridViewRegion->Unbind();
    return result;
}

} // namespace lumir
