#include "RegisterCommands.h"

#include "data/sql/PgLogin.h"
#include "entry/DataFile.h"
#include "register/RVX3402DM.h"
#include "register/RegisterUsers.h"
#include "resources/Messages.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>

namespace rvxtool {

const char *const kRegisterUsage =
    "       rvxtool register [--db DB] FILE...\n"
    "       rvxtool export [--db DB] KEY OUT\n"
    "       rvxtool find [--db DB] FIELD=TEXT...\n"
    "       rvxtool init [--db DB]\n"
    "       rvxtool user [--db DB] [--password-file FILE] LOGIN [RIGHTS]\n"
    "DB: an SQLite file or postgresql://host[:port][,host[:port]...]/dbname?user=NAME\n"
    "RIGHTS: add,modify,delete,query (any of them), all or none\n";

namespace {

// A usage error: exit 2 with the usage text.
struct UsageError {
    QString message;
};

struct Arguments {
    QString db;
    QString passwordFile;
    QStringList positional;
};

Arguments parse(const QStringList &args)
{
    Arguments a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--")) {
            a.positional += args.mid(i + 1);
            break;
        }
        if (arg == QLatin1String("--db")) {
            if (++i >= args.size())
                throw UsageError{QStringLiteral("--db needs a database")};
            a.db = args.at(i);
        } else if (arg.startsWith(QLatin1String("--db="))) {
            a.db = arg.mid(5);
        } else if (arg == QLatin1String("--password-file")) {
            if (++i >= args.size())
                throw UsageError{QStringLiteral("--password-file needs a FILE")};
            a.passwordFile = args.at(i);
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option %1").arg(arg)};
        } else {
            a.positional.append(arg);
        }
    }
    return a;
}

// A run of line breaks becomes one blank, so "a\r\nb" gives "a b" and a line end. This keeps one
// result to one line of output.
QByteArray line(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString one = text;
    one.replace(breaks, QStringLiteral(" "));
    return one.toUtf8() + '\n';
}

// What --db names; without it the database the register window uses: the
// cluster QVDACFG.ini lists, else the embedded file.
DatabaseTarget targetOf(const Arguments &a)
{
    return a.db.isEmpty() ? DatabaseTarget::siteDefault() : DatabaseTarget::parse(a.db);
}

// Work that only reads may be served by a standby of a cluster.
enum class Work { MayWrite, ReadsOnly };

// The data module on the database, with the rights of the one who runs the tool.
std::unique_ptr<RVX3402DM> open(const Arguments &a, Work work = Work::MayWrite)
{
    DatabaseTarget target = targetOf(a);
    target.readOnly = work == Work::ReadsOnly;
    auto dm = std::make_unique<RVX3402DM>();
    dm->OpenDatabase(target);
    dm->LoadUser(loginName());
    return dm;
}

Result registerFiles(const Arguments &a, const Progress &progress, const Output &output)
{
    if (a.positional.isEmpty())
        throw UsageError{QStringLiteral("register needs at least one FILE")};
    const auto dm = open(a);
    Result result;
    const auto decided = [&](const RVX3402DM::RegisterResult &r) {
        QByteArray text;
        if (r.key > 0) {
            text = line(r.path + QStringLiteral(": registered ") + QString::number(r.key));
        } else {
            text = line(r.path + QStringLiteral(": ") + r.reason);
            result.exitCode = 1;
        }
        if (output)
            output(text);
        else
            result.out += text;
    };
    const qsizetype done = dm->RegisterFiles(a.positional, progress, decided).size();
    if (done < a.positional.size()) {
        // Stopped behind another writer: the database is not usable now.
        result.exitCode = 2;
        result.err += "rvxtool: " + line(QStringLiteral("not registered: ") + a.positional.mid(done).join(QLatin1Char(' ')));
    }
    return result;
}

Result exportOne(const Arguments &a)
{
    if (a.positional.size() != 2)
        throw UsageError{QStringLiteral("export needs KEY and OUT")};
    bool ok = false;
    const qint64 key = a.positional.at(0).toLongLong(&ok);
    if (!ok || key <= 0)
        throw UsageError{QStringLiteral("KEY must be a whole number above 0: %1").arg(a.positional.at(0))};
    const auto dm = open(a, Work::ReadsOnly);
    try {
        dm->ExportApplication(key, a.positional.at(1));
    } catch (const ENoSuchApplication &e) {
        return {1, {}, "rvxtool: " + line(e.message())};
    } catch (const ERegisterRefused &e) {
        return {1, {}, "rvxtool: " + line(e.message())};
    }
    return {};
}

Result find(const Arguments &a)
{
    QList<RVX3402DM::Condition> conditions;
    for (const QString &arg : a.positional) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw UsageError{QStringLiteral("a condition is FIELD=TEXT: %1").arg(arg)};
        conditions.append({arg.left(eq), arg.mid(eq + 1)});
    }
    const auto dm = open(a, Work::ReadsOnly);
    Result result;
    for (qint64 key : dm->Find(conditions))
        result.out += QByteArray::number(key) + '\n';
    return result;
}

Result init(const Arguments &a)
{
    if (!a.positional.isEmpty())
        throw UsageError{QStringLiteral("init takes no FILE")};
    const DatabaseTarget target = targetOf(a);
    RVX3402DM::InitDatabase(target);
    return {0, line(target.displayText() + QStringLiteral(": ready")), {}};
}

// The first line of the file, without its line end: a password kept off
// the command line.
QString readPassword(const QString &path)
{
    QByteArray bytes = datafile::readFile(path);
    const qsizetype end = bytes.indexOf('\n');
    QString password = QString::fromUtf8(bytes.left(end < 0 ? bytes.size() : end));
    bytes.fill('\0');
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    if (password.isEmpty())
        throw EInOutError(msg(Msg::PasswordFileEmpty).arg(path));
    return password;
}

Result user(const Arguments &a)
{
    if (a.positional.isEmpty() || a.positional.size() > 2)
        throw UsageError{QStringLiteral("user needs LOGIN and may take RIGHTS")};
    if (!a.passwordFile.isEmpty() && a.positional.size() != 2)
        throw UsageError{QStringLiteral("--password-file goes with RIGHTS")};
    const QString &login = a.positional.at(0);
    const TUserRights rights = a.positional.size() == 2 ? regusers::parseRights(a.positional.at(1)) : TUserRights();
    QString password = a.passwordFile.isEmpty() ? QString() : readPassword(a.passwordFile);
    const auto forget = qScopeGuard([&password] { pglogin::wipe(password); });
    const auto dm = open(a);
    QStringList logins{login};
    if (a.positional.size() == 2)
        logins = dm->SetUserRights(login, rights, password);
    Result result;
    for (const QString &l : logins)
        result.out += line(l + QStringLiteral(": ") + regusers::rightsText(dm->RightsOf(l)));
    return result;
}

} // namespace

bool isRegisterCommand(const QString &command)
{
    static const QStringList commands = {QStringLiteral("register"), QStringLiteral("export"), QStringLiteral("find"),
                                         QStringLiteral("init"), QStringLiteral("user")};
    return commands.contains(command);
}

Result runRegisterCommand(const QString &command, const QStringList &args, const Progress &progress,
                          const Output &output)
{
    try {
        const Arguments a = parse(args);
        if (command == QLatin1String("register"))
            return registerFiles(a, progress, output);
        if (command == QLatin1String("export"))
            return exportOne(a);
        if (command == QLatin1String("find"))
            return find(a);
        if (command == QLatin1String("init"))
            return init(a);
        return user(a);
    } catch (const UsageError &e) {
        return {2, {}, "rvxtool: " + line(e.message) + "usage: " + QByteArray(kRegisterUsage).trimmed() + '\n'};
    } catch (const ERegisterLogin &e) {
        // No one to ask for the password here.
        return {2, {}, "rvxtool: " + line(e.message() + msg(Msg::ReasonSeparator) + msg(Msg::LoginHeadless))};
    } catch (const Exception &e) {
        // The database cannot be opened or used, a condition the register cannot take.
        return {2, {}, "rvxtool: " + line(e.message())};
    }
}

} // namespace rvxtool
