// The main window's commands on the database's own lists: regions, the form catalogue and its editor, the
// year's copy, the audit trail and the users.
#include "AppNORV.h"

#include "app/AppCore.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/NolMessage.h"
#include "forms/winReportAdd.h"
#include "forms/winReportEdit.h"
#include "store/ReportStore.h"
#include "store/StoreTexts.h"

#include <stdexcept>

namespace lumir {

namespace {

// The session's permission level; a permission that is not a number (Text, as the user's row holds it) ends
// the command.
int PermissionLevel(const StoreSession &Session, const QString &Text)
{
    if (Session.Permission < 0)
        throw std::invalid_argument(
            (QStringLiteral("Хэрэглэгчийн эрхийн түвшин тоо биш байна: \"") + Text + QStringLiteral("\""))
                .toStdString());
    return Session.Permission;
}

} // namespace

void TAppLUMIR::ActionBaseRegionExecute()
{
    if (!EventAccessCheck(false))
        return;
    if (!BrowseRegions(m_store->Session().Administrator()))
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, QStringLiteral("Файл алга байна."));
}

void TAppLUMIR::ActionBaseAuditExecute()
{
    if (!EventAccessCheck(true))
        return;
    BrowseAudit();
}

void TAppLUMIR::ActionBaseReportExecute()
{
    if (!ReadCatalogue()) {
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, QStringLiteral("Тайлангийн файл шалгана уу."));
        return;
    }
    const bool editor = PermissionLevel(m_store->Session(), m_core.AppUser().Permission()) == 9;
    int chosen = 0;
    const int r = BrowseCatalogue(editor, chosen);
    if (!editor)
        return; // for everyone else the catalogue is only a list to look at
    if (r == 1 && chosen > 0) {
        if (std::optional<FormDefinition> form = m_store->ReadForm(chosen))
            EventFormEdit(*form);
    } else if (r == 2) {
        TWindowsReportTitleNew &entry = *m_forms.WindowsReportTitleNew;
        FormDefinition form;
        // A refusal stays in the dialog with what was typed.
        const auto create = [&](QString &Why) {
            form = FormDefinition{};
            form.Name = entry.SheetTitle();
            form.Resize(entry.SheetRow(), entry.SheetCol());
            try {
                m_store->CreateForm(form);
                return true;
            } catch (const StoreError &e) {
                Why = QStringLiteral("Тайлан нэмсэнгүй. ") + StoreErrorText(e);
            }
            return false;
        };
        if (!entry.Browse(m_core.ColorBackground, false, create))
            return;
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, QStringLiteral("Тайланг нэмсэн."));
        if (!form.IsHeading())
            EventFormEdit(form);
    } else if (r == 3) {
        const int from = m_store->WorkingYear();
        if (!AskYesNo(this, QStringLiteral("YearCopyQuestion"), QStringLiteral("Дараа он"),
                      QString::number(from) + QStringLiteral(" оны маягтуудыг ") + QString::number(from + 1) +
                          QStringLiteral(" онд хуулах уу? Тэр онд байгаа маягт хөндөгдөхгүй.")))
            return;
        YearCopyResult result;
        try {
            result = m_store->CopyYear(from, from + 1);
        } catch (const StoreError &e) {
            if (e.Kind() != StoreErrorKind::Refused)
                throw;
            m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, StoreErrorText(e));
            return;
        }
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                       QString::number(from) + QStringLiteral(" оны маягтаас ") +
                                           QString::number(from + 1) + QStringLiteral(" онд ") +
                                           QString::number(result.Copied.size()) + QStringLiteral(" маягт хуулсан; ") +
                                           QString::number(result.Present.size()) +
                                           QStringLiteral(" маягт тэр онд аль хэдийн байсан тул хөндсөнгүй."));
    }
}

void TAppLUMIR::EventFormEdit(FormDefinition &Form)
{
    m_forms.WindowReportEdit->Browse(m_core.ColorBackground, Form, [this](const FormDefinition &F, QString &Why) {
        // The editor stays open with the reason when the database refuses, so nothing typed is lost.
        try {
            const int marked = m_store->SaveForm(F);
            // The confirmed reports the change left failing are marked for their statistics users; the
            // administrator is told how many.
            if (marked > 0)
                m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, FormChangeMarkedText(marked));
            return true;
        } catch (const StoreError &e) {
            // A refusal (a form that breaks the rules, a user who may not) is said as it is.
            Why = e.Kind() == StoreErrorKind::Refused
                      ? StoreErrorText(e)
                      : QStringLiteral("Маягтыг хадгалж чадсангүй. ") + StoreErrorText(e);
            return false;
        }
    });
}

void TAppLUMIR::ActionBaseUsersExecute()
{
    if (!EventAccessCheck(true))
        return;
    if (!m_store->Session().Administrator()) {
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, AdministratorOnlyText());
        return;
    }
    OpenUsersWindow();
}

} // namespace lumir
