/*
 * Starts a private D-Bus session bus and a GNOME Keyring daemon on it, then waits until the
 * keyring owns the Secret Service name on that bus. start() must run first: it takes m_address
 * from the bus's first line of output, and environment() and nameHasOwner() both point at that
 * address. Every failure goes through fail(), which keeps the reason for whyNot() and stops both
 * processes, so a failed start leaves neither daemon running. The destructor stops them the same
 * way.
 */
#include "private_secret_service.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// Asks the process to end and kills it if it has not finished within three seconds. A process that
// is not running is left alone, so stopping twice (fail() and then the destructor) does nothing
// the second time.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PrivateSecretService::PrivateSecretService() = default;

PrivateSecretService::~PrivateSecretService()
{
    stop(m_keyring);
    stop(m_bus);
}

// Returns false so that start() can return fail(...) directly. The stops mean a half-started pair
// of daemons does not outlive the failed start.
bool PrivateSecretService::fail(const QString &reason)
{
    m_whyNot = reason;
    stop(m_keyring);
    stop(m_bus);
    return false;
}

QProcessEnvironment PrivateSecretService::environment() const
{
    // Starts from the whole system environment so PATH and the rest carry over. insert() replaces
    // any session bus address already there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}

bool PrivateSecretService::nameHasOwner(const QString &name) const
{
    // Calls the bus daemon's NameHasOwner through dbus-send, pointed at the private bus. A timeout
    // or a non-zero exit counts as "not owned", so the wait loop in start() simply asks again.
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:") + name});
    if (!ask.waitForFinished(5000) || ask.exitCode() != 0)
        return false;
    // With --print-reply, dbus-send prints the reply's boolean argument, so the text "boolean
    // true" marks an owned name.
    return ask.readAllStandardOutput().contains("boolean true");
}

bool PrivateSecretService::start()
{
    const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringProgram =
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    // dbus-send is checked up front because nameHasOwner() needs it later. Without it, the wait
    // for the keyring could only run out its deadline.
    if (busProgram.isEmpty() || keyringProgram.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        return fail(QStringLiteral("dbus-daemon, dbus-send or gnome-keyring-daemon is not "
                                   "installed (scripts/setup.sh installs them)"));
    if (!m_home.isValid())
        return fail(QStringLiteral("no temporary folder for the keyring"));

    // A session bus of our own: it prints its address on standard output.
    m_bus.start(busProgram, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000))
        return fail(QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString());
    // --print-address=1 writes the address to descriptor 1. The loop waits up to ten seconds for a
    // whole line in 200 ms steps, and stops early if the daemon exits.
    QDeadlineTimer deadline(10000);
    while (!m_bus.canReadLine() && !deadline.hasExpired() && m_bus.state() == QProcess::Running)
        m_bus.waitForReadyRead(200);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    // An empty address means no line arrived, either on timeout or on exit. The daemon's error
    // output then says why.
    if (m_address.isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address: ") +
                    QString::fromUtf8(m_bus.readAllStandardError()));

    // The keyring in a fresh home, its login collection created and unlocked with the
    // password on standard input.
    const QString home = m_home.path();
    // The runtime folder is made owner-only, since the XDG rules require mode 0700 for
    // XDG_RUNTIME_DIR.
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The keyring gets the private bus, plus HOME and XDG folders inside the temporary directory,
    // so its login collection is created there and not in the user's own.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_keyring.setProcessEnvironment(env);
    // Merged channels put the daemon's error output into readAll(), which the "ended" failure
    // below reports.
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.start(keyringProgram, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                     QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return fail(QStringLiteral("gnome-keyring-daemon did not start: ") +
                    m_keyring.errorString());
    // No event loop runs here: the password is pushed out before the channel closes.
    m_keyring.write("veltrateam-test");
    m_keyring.waitForBytesWritten(5000);
    m_keyring.closeWriteChannel();

    // Polls every 100 ms for up to fifteen seconds. A daemon that exits meanwhile fails at once
    // with its output instead of waiting out the deadline.
    deadline = QDeadlineTimer(15000);
    while (!nameHasOwner(secretsName)) {
        if (m_keyring.state() != QProcess::Running)
            return fail(QStringLiteral("gnome-keyring-daemon ended: ") +
                        QString::fromUtf8(m_keyring.readAll()));
        if (deadline.hasExpired())
            return fail(QStringLiteral("gnome-keyring-daemon did not take ") + secretsName +
                        QStringLiteral(" on the bus"));
        QThread::msleep(100);
    }
    return true;
}
