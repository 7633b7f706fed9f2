// lumir-server: the HTTPS service in front of the database. It alone holds the database account; the clients
// log in with their program names and send operations, which ServiceCore decides on worker threads.
#include "HttpsServer.h"
#include "ServerOptions.h"
#include "ShellRequest.h"
#include "WorkerPool.h"
#include "client/ServiceClient.h"
#include "engine/StartProfile.h"
#include "service/ServiceCore.h"
#include "sqlstore/SqlDatabase.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The exit status for every refusal before serving. Help, version and a stop after a signal return
// 0.
constexpr int StartFailure = 2;

// Writes the UTF-8 bytes as they are, adds no line break, and flushes so that each message is out
// before the next step.
void Say(const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

int Refuse(const QString &Why)
{
    Say(QStringLiteral("lumir-server: %1\n").arg(Why));
    return StartFailure;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace lumir;
    using namespace lumir::server;
    // Built first, because QCoreApplication::arguments below reads the arguments through it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumir-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMIR_VERSION));

    QString error;
    const ServerOptions options = ServerOptions::Parse(QCoreApplication::arguments(), error);
    // Help and version are checked before error, as Parse returns them even when a word was
    // refused.
    if (options.Help) {
        const QByteArray usage = UsageText().toUtf8();
        std::fwrite(usage.constData(), 1, static_cast<size_t>(usage.size()), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("lumir-server %s\n", LUMIR_VERSION);
        return 0;
    }
    if (!error.isEmpty()) {
        // section(…, 0, 1) keeps the first two lines of the usage text, the synopsis, followed by
        // a hint to --help.
        Say(QStringLiteral("lumir-server: %1\n").arg(error) + UsageText().section(QLatin1Char('\n'), 0, 1) +
            QStringLiteral("\n(дэлгэрэнгүйг lumir-server --help)\n"));
        return StartFailure;
    }

    SqlTarget target = SqlTarget::FromDsn(options.Database);
    if (!target.Ok())
        return Refuse(target.Error());
    const NolRecsBaseServer &profile = target.Start().Profile;
    // These checks refuse a bad database target before any certificate, socket or connection is
    // touched.
    if (IsServiceProfile(profile))
        return Refuse(QStringLiteral("Сервис өөр сервисээр дамжиж ажиллахгүй: --database нь өгөгдлийн санг өөрийг нь "
                                     "(file:ЗАМ эсвэл mysql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН) заана."));
    if (profile.rcdServerType == NolEnumBaseServer::VelBaseServerMemory)
        return Refuse(QStringLiteral("Санах ойн сан (memory:) сервист тохирохгүй: ажиллах урсгал бүр өөр хоосон сан "
                                     "харна. file:ЗАМ эсвэл mysql://... хаяг өгнө үү."));
    // Refused only when the environment does not supply the password and the target needs one.
    if (!target.PasswordFromEnvironment() && target.NeedsPassword())
        return Refuse(QStringLiteral("Өгөгдлийн сангийн нууц үгийг LUMIR_DB_PASSWORD орчны хувьсагчид өгнө үү."));
    if (options.Year)
        target.SetWorkYear(*options.Year);

    ServiceLimits limits;
    if (options.TokenLifeSeconds)
        limits.TokenLifeSeconds = *options.TokenLifeSeconds;
    // Declared before the workers and the shell, which refer to them, so they are destroyed after
    // both.
    ServiceCore core(limits);
    WorkerPool workers(core, target);
    // Each request goes to the pool; Finished then runs on a worker thread, or at once with a 503
    // once the pool is stopping.
    HttpsServer shell(ShellLimits{}, [&workers](ServiceRequest Request, std::function<void(ServiceReply)> Finished) {
        workers.Submit(std::move(Request), std::move(Finished));
    });
    // Certificate, address and workers must all succeed before Run, so a refusal at any of them
    // exits with nothing served.
    if (!shell.UseCertificate(options.CertFile, options.KeyFile, error))
        return Refuse(error);
    if (!shell.Listen(options.ListenHost, options.ListenPort, error))
        return Refuse(error);
    if (!workers.Start(options.Threads, error))
        return Refuse(error);

    // The ready line comes only after all three succeeded; ListeningOn shows the port actually
    // bound when 0 was asked.
    Say(QStringLiteral("lumir-server: listening on %1\n").arg(shell.ListeningOn()));
    shell.Run();
    // After a signal ends Run, Stop answers the queued jobs and closes each worker's connection
    // before the final line.
    workers.Stop();
    Say(QStringLiteral("lumir-server: stopped\n"));
    return 0;
}
