/*
 * Splits a command line into words, valued options and flags, and opens the store that the
 * database commands work on: either an SQL store on the database itself or one that goes through
 * the service. Parse keeps reading after a problem, so later words stay in place, and records only
 * the first reason in Error. The constructor chooses the target from --database or from the
 * settings, then refuses the service or asks for a password as needed, then opens the store and
 * any SQL trace. m_ok is set only at the end of a path that succeeded. Guarded turns any exception
 * a command throws into a message and an exit status.
 */
#include "CliDatabase.h"

#include "Terminal.h"
#include "client/ServiceClient.h"
#include "engine/StartProfile.h"

namespace lumir::cli {

Arguments Arguments::Parse(const QStringList &Args, const QStringList &FlagNames)
{
    Arguments a;
    // Only the first reason is kept: in "--user a --user b --x" the doubled --user is reported,
    // not the missing value of --x.
    const auto refuse = [&](const QString &Why) {
        if (a.Error.isEmpty())
            a.Error = Why;
    };
    // A bare "--" has no name, so it is kept as an ordinary word.
    const auto isOption = [](const QString &s) { return s.startsWith(QLatin1String("--")) && s.size() > 2; };
    for (int i = 0; i < Args.size(); ++i) {
        const QString &s = Args[i];
        if (!isOption(s)) {
            a.Words << s;
            continue;
        }
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        // For "--form=3" the name is "--form"; without "=" the whole text is the name.
        const QString name = eq > 0 ? s.left(eq) : s;
        if (a.Options.contains(name) || a.Flags.contains(name)) {
            refuse(
                QStringLiteral("«%1» сонголтыг хоёр удаа өгсөн байна: аль нь зөв болохыг тодорхойлж нэг удаа өгнө үү.")
                    .arg(name));
            // A repeated option that takes a value also skips that value, so in "--user a --user
            // b" the "b" does not become one of the Words.
            if (eq < 0 && !FlagNames.contains(s) && i + 1 < Args.size() && !isOption(Args[i + 1]))
                ++i; // its value is not a word of the command
            continue;
        }
        if (eq > 0) {
            a.Options.insert(name, s.mid(eq + 1));
        } else if (FlagNames.contains(s)) {
            a.Flags << s;
        } else if (i + 1 < Args.size() && !isOption(Args[i + 1])) {
            // The next argument is the value whenever it does not start with "--", so "--row -3"
            // takes "-3" and leaves the range check to the command.
            a.Options.insert(s, Args[++i]);
        } else {
            // "--text --user x" would otherwise search for "--user" and lose the login; "--text" last, for "".
            refuse(QStringLiteral("«%1» сонголтын утгыг өгөөгүй байна (%1 УТГА эсвэл %1=УТГА гэж өгнө үү).").arg(s));
            // The empty value still marks the option as present, so a second occurrence of it is
            // caught as a repeat.
            a.Options.insert(s, QString());
        }
    }
    return a;
}

std::optional<QString> Arguments::Option(const QString &Name) const
{
    // An option given as "--csv=" yields an empty string, not nullopt, so callers can tell "given
    // empty" apart from "absent".
    const auto it = Options.find(Name);
    if (it == Options.end())
        return std::nullopt;
    return *it;
}

CliDatabase::CliDatabase(const Arguments &Args, QTextStream &Err, Reach Needs, const QString &CaFile)
{
    m_core = std::make_unique<TAppCore>();
    std::optional<SqlTarget> target;
    const std::optional<QString> dsn = Args.Option(QStringLiteral("--database"));
    target = dsn ? SqlTarget::FromDsn(*dsn) : SqlTarget::FromSettings(*m_core);
    if (!target->Ok()) {
        Err << target->Error() << "\n";
        return;
    }
    m_where = target->Where();
    // Words.mid(0, 2) names the command in the message, for example "db init".
    if (IsServiceProfile(target->Start().Profile)) {
        if (Needs == Reach::Database) {
            Err << ServiceNotDatabaseText(QStringLiteral("lumir-cli ") + Args.Words.mid(0, 2).join(QLatin1Char(' ')),
                                          m_where)
                << "\n";
            m_refusedService = true;
            return;
        }
        if (Args.Option(QStringLiteral("--trace-sql"))) {
            Err << QStringLiteral("SQL бичлэг (--trace-sql) сервисээр ажиллахад байхгүй: SQL-ийг сервис өөрөө "
                                  "илгээдэг, түүний бүртгэлийг сервисийн компьютер дээр үзнэ үү.\n");
            return;
        }
        NolRecsBaseServer profile = target->Start().Profile;
        if (!CaFile.trimmed().isEmpty())
            profile.rcdCaFile = CaFile.trimmed();
        // m_direct stays null here, so Database() must not be used, SetReadOnly does nothing and
        // Core() follows the service's session.
        m_store = MakeServiceStore(*m_core, profile);
        m_ok = true;
        return;
    }
    if (dsn) {
        // A password is asked for only when the DSN came from the command line, the environment
        // gave none and the target needs one; without a terminal the command fails.
        if (!target->PasswordFromEnvironment() && target->NeedsPassword()) {
            if (!InputIsTerminal()) {
                Err << QStringLiteral("Өгөгдлийн сангийн нууц үгийг LUMIR_DB_PASSWORD орчны хувьсагчид өгнө үү.\n");
                return;
            }
            target->SetPassword(ReadSecret(QStringLiteral("Өгөгдлийн сангийн нууц үг: ")).value_or(QString()));
        }
    }
    m_guard = target->GuardFile();

    std::unique_ptr<SqlReportStore> direct = target->Open(*m_core);
    // The raw pointer is taken before the move; m_store owns the object from here on.
    m_direct = direct.get();
    m_store = std::move(direct);
    m_direct->SetRememberConnection(false); // a tool's visit does not change where the program starts
    if (const std::optional<QString> trace = Args.Option(QStringLiteral("--trace-sql"))) {
        m_trace = std::make_unique<SqlTraceOutput>(*trace);
        // If the trace file cannot be opened, the store stays open but m_ok stays false.
        if (!m_trace->IsOpen()) {
            Err << QStringLiteral("SQL бичлэгийн файлыг нээж чадсангүй: ") << *trace << " (" << m_trace->ErrorText()
                << ")\n";
            return;
        }
        m_trace->Attach(*m_direct);
    }
    m_ok = true;
}

const TAppCore &CliDatabase::Core() const
{
    // The method is const, yet it still refreshes the core through the unique_ptr on every call,
    // so the status lines show the service's current session.
    if (m_store && !m_direct)
        FollowServiceSession(*m_core, m_store->Session());
    return *m_core;
}

int Guarded(QTextStream &Err, const std::function<int()> &Body, int Failure)
{
    try {
        return Body();
    } catch (const StoreError &e) {
        Err << StoreErrorText(e) << "\n";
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
