// lumir-cli form list | form export KEY FILE.json | form import FILE.json [--key KEY|new] | year copy FROM TO
// The form catalogue without the desktop program: forms travel between databases and go to review as JSON
// files, and a new year is opened from a script. Every command logs in as a user; only permission 9 may
// change the catalogue (the store checks it). Exit status: 0 done, 1 the form or the change was
// refused (the reason on standard error), 2 usage, login or database failure.
#include "CliLogin.h"
#include "foundation/SafeFile.h"

#include "foundation/NolCore.h"
#include "store/StoreTexts.h"

#include <QFile>

namespace lumir::cli {

namespace {

std::optional<int> WholeWord(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

int FormList(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    return AsUser(Args, true, Err, [&](ReportStore &Store, const StoreSession &) {
        const std::vector<CatalogueEntry> forms = Store.Catalogue();
        Out << QStringLiteral("түлхүүр\tбүлэг\tмөр\tбагана\tнэр\n");
        for (const CatalogueEntry &f : forms)
            Out << f.Key << '\t' << f.Group << '\t' << f.Rows << '\t' << f.Columns << '\t' << f.Name << '\n';
        Err << Store.WorkingYear() << QStringLiteral(" оны маягт: ") << forms.size() << "\n";
        return 0;
    });
}

int FormExport(const Arguments &Args, QTextStream &Err)
{
    const std::optional<int> key = WholeWord(Args.Words.value(2));
    if (Args.Words.size() != 4 || !key) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli form export ТҮЛХҮҮР ФАЙЛ.json --user НЭР\n");
        return FailureStatus;
    }
    return AsUser(Args, true, Err, [&](ReportStore &Store, const StoreSession &) {
        const std::optional<FormDefinition> read = Store.ReadForm(*key);
        if (!read) {
            Err << Store.WorkingYear() << QStringLiteral(" оны маягтад ") << *key << QStringLiteral(" түлхүүр алга.\n");
            return 1;
        }
        const FormDefinition &form = *read;
        QString error;
        if (!WriteFileSafely(Args.Words[3], FormToJson(form), error)) {
            Err << error << "\n";
            return FailureStatus;
        }
        Err << QStringLiteral("Маягтыг бичив: ") << form.Key << " " << form.Name << " -> " << Args.Words[3] << "\n";
        return 0;
    });
}

int FormImport(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const std::optional<QString> keyText = Args.Option(QStringLiteral("--key"));
    const bool newKey = keyText && keyText->trimmed() == QLatin1String("new");
    const std::optional<int> key = keyText && !newKey ? WholeWord(*keyText) : std::nullopt;
    // A key that is no whole number reads as 0 and is refused with the out-of-range ones.
    const int given = key.value_or(0);
    if (Args.Words.size() != 3 || (keyText && !newKey && (given < 1 || given > FormDefinition::MaxKey))) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli form import ФАЙЛ.json [--key ТҮЛХҮҮР|new] --user НЭР\n");
        return FailureStatus;
    }
    QFile file(Args.Words[2]);
    if (!file.open(QIODevice::ReadOnly)) {
        Err << QStringLiteral("Файл нээгдсэнгүй: ") << Args.Words[2] << " (" << file.errorString() << ")\n";
        return FailureStatus;
    }
    QString error;
    std::optional<FormDefinition> form = FormFromJson(file.readAll(), error);
    if (!form) {
        Err << Args.Words[2] << ": " << error << "\n";
        return 1;
    }
    if (given > 0)
        form->Key = given;
    // The file's year is where it came from; it is stored in the working year of this database.
    form->Year = 0;
    if (const auto problems = ValidateForm(*form); !problems.empty()) {
        for (const FormProblem &p : problems)
            Err << Args.Words[2] << ": " << p.Message << "\n";
        return 1;
    }
    return AsUser(Args, false, Err, [&](ReportStore &Store, const StoreSession &) {
        int marked = 0;
        try {
            if (newKey || form->Key < 1)
                Store.CreateForm(*form);
            else
                marked = Store.SaveForm(*form);
        } catch (const StoreError &e) {
            // The form or the change is refused; anything else is the command's failure.
            if (e.Kind() != StoreErrorKind::Refused)
                throw;
            Err << Args.Words[2] << ": " << StoreErrorText(e) << "\n";
            return 1;
        }
        const FormDefinition back = Store.ReadForm(form->Key).value_or(FormDefinition());
        Out << back.Key << '\t' << back.Year << '\t' << back.Name << '\n';
        Err << QStringLiteral("Маягтыг хадгалав: ") << back.Key << " (" << back.Rows << QStringLiteral(" мөр, ")
            << back.Columns << QStringLiteral(" багана)\n");
        if (marked > 0)
            Err << FormChangeMarkedText(marked) << "\n";
        return 0;
    });
}

} // namespace

int CmdForm(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString verb = Args.Words.value(1);
    if (verb == QLatin1String("list") && Args.Words.size() == 2)
        return FormList(Args, Out, Err);
    if (verb == QLatin1String("export"))
        return FormExport(Args, Err);
    if (verb == QLatin1String("import"))
        return FormImport(Args, Out, Err);
    Err << QStringLiteral("Хэрэглэх нь: lumir-cli form list|export|import ... --user НЭР\n");
    return FailureStatus;
}

int CmdYearCopy(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const std::optional<int> from = WholeWord(Args.Words.value(2));
    const std::optional<int> to = WholeWord(Args.Words.value(3));
    if (Args.Words.size() != 4 || !from || !to) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli year copy ОН ОН --user НЭР\n");
        return FailureStatus;
    }
    return AsUser(Args, false, Err, [&](ReportStore &Store, const StoreSession &) {
        YearCopyResult result;
        try {
            result = Store.CopyYear(*from, *to);
        } catch (const StoreError &e) {
            if (e.Kind() != StoreErrorKind::Refused)
                throw;
            Err << StoreErrorText(e) << "\n";
            return 1;
        }
        for (const QString &f : result.Copied)
            Out << QStringLiteral("хуулсан\t") << f << '\n';
        for (const QString &f : result.Present)
            Out << QStringLiteral("байсан\t") << f << '\n';
        Err << *to << QStringLiteral(" онд ") << result.Copied.size() << QStringLiteral(" маягт хуулсан, ")
            << result.Present.size() << QStringLiteral(" маягт аль хэдийн байсан.\n");
        return 0;
    });
}

} // namespace lumir::cli
