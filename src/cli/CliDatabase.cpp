#include "CliDatabase.h"

#include "Terminal.h"
#include "data/StartProfile.h"
#include "engine/Dsn.h"

namespace lumir::cli {

Arguments Arguments::Parse(const QStringList &Args, const QStringList &FlagNames)
{
    Arguments a;
    const auto refuse = [&](const QString &Why) {
        if (a.Error.isEmpty())
            a.Error = Why;
    };
    const auto isOption = [](const QString &s) { return s.startsWith(QLatin1String("--")) && s.size() > 2; };
    for (int i = 0; i < Args.size(); ++i) {
        const QString &s = Args[i];
        if (!isOption(s)) {
            a.Words << s;
            continue;
        }
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? s.left(eq) : s;
        if (a.Options.contains(name) || a.Flags.contains(name)) {
            refuse(
                QStringLiteral("«%1» сонголтыг хоёр удаа өгсөн байна: аль нь зөв болохыг тодорхойлж нэг удаа өгнө үү.")
                    .arg(name));
            if (eq < 0 && !FlagNames.contains(s) && i + 1 < Args.size() && !isOption(Args[i + 1]))
                ++i; // its value is not a word of the command
            continue;
        }
        if (eq > 0) {
            a.Options.insert(name, s.mid(eq + 1));
        } else if (FlagNames.contains(s)) {
            a.Flags << s;
        } else if (i + 1 < Args.size() && !isOption(Args[i + 1])) {
            a.Options.insert(s, Args[++i]);
        } else {
            // "--text --user x" would otherwise search for "--user" and lose the login; "--text" last, for "".
            refuse(QStringLiteral("«%1» сонголтын утгыг өгөөгүй байна (%1 УТГА эсвэл %1=УТГА гэж өгнө үү).").arg(s));
            a.Options.insert(s, QString());
        }
    }
    return a;
}

std::optional<QString> Arguments::Option(const QString &Name) const
{
    const auto it = Options.find(Name);
    if (it == Options.end())
        return std::nullopt;
    return *it;
}

CliDatabase::CliDatabase(const Arguments &Args, QTextStream &Err)
{
    m_core = std::make_unique<TAppCore>();
    StartProfile start;
    if (const std::optional<QString> dsn = Args.Option(QStringLiteral("--database"))) {
        const DsnResult d = ParseDsn(*dsn);
        if (!d.Ok) {
            Err << d.Error << "\n";
            return;
        }
        start.Profile = d.Profile;
        if (qEnvironmentVariableIsSet("LUMIR_DB_PASSWORD")) {
            start.Profile.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        } else if (d.NeedsPassword) {
            if (!InputIsTerminal()) {
                Err << QStringLiteral("Өгөгдлийн сангийн нууц үгийг LUMIR_DB_PASSWORD орчны хувьсагчид өгнө үү.\n");
                return;
            }
            start.Profile.rcdPassword = ReadSecret(QStringLiteral("Өгөгдлийн сангийн нууц үг: ")).value_or(QString());
        }
        start.WorkYear = SiteWorkYear(DefaultStartSources({}));
        start.KeepPlainPasswords = SiteKeepsPlainPasswords(DefaultStartSources({}));
    } else {
        start = ChooseStartProfile(*m_core, DefaultStartSources({})).Start;
        // The desktop program makes its embedded file on first start; of the commands only db init makes a
        // database, so that a reading command never leaves one behind.
        start.CreatableFile.clear();
    }
    m_where = DsnText(start.Profile);
    m_guard = GuardDatabaseFile(start.Profile);

    m_db = std::make_unique<TAppDB>(*m_core, start);
    m_db->SetRememberConnection(false); // a tool's visit does not change where the program starts
    if (const std::optional<QString> trace = Args.Option(QStringLiteral("--trace-sql"))) {
        m_trace = std::make_unique<SqlTraceFile>(*trace);
        if (!m_trace->IsOpen()) {
            Err << QStringLiteral("SQL бичлэгийн файлыг нээж чадсангүй: ") << *trace << " (" << m_trace->ErrorText()
                << ")\n";
            return;
        }
        m_db->SetSqlTrace(m_trace->Sink());
    }
    m_ok = true;
}

int Guarded(QTextStream &Err, const std::function<int()> &Body, int Failure)
{
    try {
        return Body();
    } catch (const DataError &e) {
        Err << e.Message() << "\n";
        return Failure;
    } catch (const std::exception &e) {
        Err << QStringLiteral("Тушаалыг гүйцэтгэж чадсангүй: ") << QString::fromUtf8(e.what()) << "\n";
        return Failure;
    } catch (...) {
        Err << QStringLiteral("Тушаалыг гүйцэтгэж чадсангүй.\n");
        return Failure;
    }
}

} // namespace lumir::cli
