// lumir-cli db init | db demo
#include "CliDatabase.h"

#include "foundation/NolCore.h"

namespace lumir::cli {

int CmdDbInit(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    CliDatabase cli(Args, Err, CliDatabase::Reach::Database);
    if (!cli.Ok())
        return cli.RefusedService() ? 2 : 1;
    return Guarded(Err, [&] {
        QStringList created, added;
        const QStringList doubled = cli.Database().Upgrade(&created, &added);
        Out << QStringLiteral("Өгөгдлийн сан: ") << cli.Where() << "\n";
        if (created.isEmpty() && added.isEmpty())
            Out << QStringLiteral("Бүх хүснэгт аль хэдийн байна.\n");
        if (!created.isEmpty())
            Out << QStringLiteral("Хүснэгт үүсгэв: ") << created.join(QStringLiteral(", ")) << "\n";
        if (!added.isEmpty())
            Out << QStringLiteral("Нэмэв (багана, индекс): ") << added.join(QStringLiteral(", ")) << "\n";
        // Reported, not mended: which row of a doubled name is the right one only the administrator knows.
        // A login looks the name up lower-cased and as it is written, so what each doubled name does is said
        // as it is: the one row written in small letters logs in, rows written otherwise never do, and a name
        // written alike on several rows logs nobody in.
        if (!doubled.isEmpty())
            Err << QStringLiteral("Давхардсан нэвтрэх нэр (нэр бүр нэг хэрэглэгчийнх байх ёстой; аль мөр нь зөвийг "
                                  "администратор шийдэж засна уу):\n");
        for (const QString &name : doubled) {
            const int exact = cli.Database().UsersNamedExactly(name);
            Err << "  " << OneLineText(name) << ": "
                << (exact == 1  ? QStringLiteral("жижиг үсгээр бичигдсэн нэг мөрийн хэрэглэгч нэвтэрнэ, бусад мөрийн "
                                                  "хэрэглэгч энэ нэрээр нэвтэрч чадахгүй.")
                    : exact > 1 ? QStringLiteral("ижил бичигдсэн хэд хэдэн мөр байгаа тул энэ нэрээр хэн ч нэвтэрч "
                                                 "чадахгүй.")
                                : QStringLiteral("аль ч мөр жижиг үсгээр бичигдээгүй тул энэ нэрээр хэн ч нэвтэрч "
                                                 "чадахгүй."))
                << "\n";
        }
        return 0;
    });
}

int CmdDbDemo(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    CliDatabase cli(Args, Err, CliDatabase::Reach::Database);
    if (!cli.Ok())
        return cli.RefusedService() ? 2 : 1;
    return Guarded(Err, [&] {
        Out << QStringLiteral("Өгөгдлийн сан: ") << cli.Where() << "\n";
        // Only db init makes a database: a demo loaded into a file that is not there would hide a share that
        // was not mounted behind a new, empty database.
        if (!cli.Database().HasUserTable()) {
            Err << QStringLiteral("Өгөгдлийн санд хэрэглэгчийн хүснэгт алга: эхлээд «lumir-cli db init» "
                                  "ажиллуулна уу.\n");
            return 1;
        }
        if (Args.Flags.contains(QStringLiteral("--if-empty")) && cli.Database().HasUsers()) {
            Out << QStringLiteral("Өгөгдлийн санд хэрэглэгч байгаа тул туршилтын өгөгдөл ачаалсангүй.\n");
            return 0;
        }
        const DemoSummary s = cli.Database().LoadDemo();
        Out << QStringLiteral("Туршилтын өгөгдөл ачааллаа: %1 хэрэглэгч, %2 маягт, %3 тайлан, %4 мөр утга.\n")
                   .arg(s.Users)
                   .arg(s.Forms)
                   .arg(s.Reports)
                   .arg(s.ValueRows);
        Out << QStringLiteral("Нэвтрэх нэр, нууц үг:\n");
        for (const DemoLogin &l : DemoLogins())
            Out << "  " << l.Name << " / " << l.Password << "  — " << l.Role << "\n";
        return 0;
    });
}

} // namespace lumir::cli
