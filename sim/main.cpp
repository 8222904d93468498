// veltrateam-sim: the stand-in VeltraTeam service for demos and end-to-end tests.

#include "areas/viewing/webrtc_agent_media.h"
#include "core/db/database.h"
#include "core/sim_server.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Never returns: it writes the message to stderr under the program's name and exits with status 2.
// That status separates bad arguments or a failed start from a failure to listen, which returns 1.
void fail(const QString &text)
{
    std::fprintf(stderr, "veltrateam-sim: %s\n", qPrintable(text));
    std::exit(2);
}

void printLine(const QString &text)
{
    // Flushing after each line lets a script reading the pipe see a line as soon as it is printed,
    // so it need not wait for stdout's buffer to fill or for the process to end.
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Gives the fallback when the option is absent. Otherwise the value must parse as an int greater
// than zero. For example, "--token-lifetime 0" or "--token-lifetime abc" ends the process with
// "--token-lifetime takes a positive whole number", using the option's first name.
int positiveInt(const QCommandLineParser &parser, const QCommandLineOption &option, int fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value <= 0)
        fail(QStringLiteral("--%1 takes a positive whole number").arg(option.names().constFirst()));
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    // The simulated agents paint their desktops with fonts, which takes a GUI application; the
    // service shows no window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when the application object is built, so the variable must be set
    // before this line. A value already in the environment is left alone.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrateam-sim"));
    // Each message starts with a millisecond timestamp. Warnings and critical messages also get a
    // prefix, while debug and info lines show only the time and text.
    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{if-warning}warning: %{endif}"
                                      "%{if-critical}error: %{endif}%{message}"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in VeltraTeam service on 127.0.0.1 for demos and tests."));
    parser.addHelpOption();
    // The default "5080" means value() always yields a number string. A value of 0 lets the system
    // pick a port, which is why the bound port is printed later.
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Port to listen on (default 5080); 0 picks a free one."),
        QStringLiteral("N"), QStringLiteral("5080"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("SQLite file that keeps the state between runs (default: in memory)."),
        QStringLiteral("FILE"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("What a new database starts with: demo, empty (one Super "
                       "Administrator) or fleet:N (one Super Administrator and N workstations, "
                       "up to 10000, for benchmarks)."),
        QStringLiteral("demo|empty|fleet:N"), QStringLiteral("demo"));
    const QCommandLineOption tokenLifetimeOption(
        QStringLiteral("token-lifetime"),
        QStringLiteral("Lifetime of administrator access tokens in seconds (default 300)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption employeeTokenLifetimeOption(
        QStringLiteral("employee-token-lifetime"),
        QStringLiteral("Lifetime of employee access tokens in seconds (default 28800)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption secretFileOption(
        QStringLiteral("jwt-secret-file"),
        QStringLiteral("File holding the token signing key (at least 32 bytes). Otherwise "
                       "VELTRATEAM_SIM_JWT_SECRET, otherwise a random key for this run."),
        QStringLiteral("FILE"));
    const QCommandLineOption returnUrlOption(
        QStringLiteral("console-return-url"),
        QStringLiteral("Where single sign-on sends the console back to (default "
                       "veltrateam://app/)."),
        QStringLiteral("URL"));
    // A plain flag with no value name, so only isSet() is consulted for it.
    const QCommandLineOption testHooksOption(
        QStringLiteral("test-hooks"),
        QStringLiteral("Add what tests and benchmarks steer the service with (the hub method Ping, "
                       "/api/test-hooks/<area>/…: workstation statuses, viewing sessions, media "
                       "and faults). Not for demos."));
    const QCommandLineOption listRoutesOption(
        QStringLiteral("list-routes"),
        QStringLiteral("Print the endpoint table (test hooks included) as Markdown and exit."));
    const QCommandLineOption fleetPaceOption(
        QStringLiteral("fleet-pace"),
        QStringLiteral("How lively the demo's simulated fleet is: calm (default; an incident now "
                       "and then, a couple of breaks an hour per workstation) or busy (statuses "
                       "and breaks change every few seconds, for tests and benchmarks)."),
        QStringLiteral("calm|busy"), QStringLiteral("calm"));
    const QCommandLineOption agentVideoOption(
        QStringLiteral("agent-video"),
        QStringLiteral("How the simulated agents make their video: live (default; every session "
                       "paints and encodes the desktop) or replay (the desktop is encoded once "
                       "per size and rate and replayed, so many sessions reach their full rate; "
                       "for benchmarks)."),
        QStringLiteral("live|replay"), QStringLiteral("live"));
    parser.addOptions({portOption, dataOption, seedOption, tokenLifetimeOption,
                       employeeTokenLifetimeOption, secretFileOption, returnUrlOption,
                       testHooksOption, listRoutesOption, fleetPaceOption, agentVideoOption});
    // Handles --help and rejects unknown options by exiting before any of the checks below run.
    parser.process(app);

    sim::SimConfig config;
    config.dataFile = parser.value(dataOption);
    config.testHooks = parser.isSet(testHooksOption);
    // The listing builds its own config and returns before the seed, pace, video, token, key, URL
    // and port are checked, so bad values there do not stop it. Test hooks are forced on so the
    // table includes the hook routes, the seed is empty and a single password iteration is used.
    if (parser.isSet(listRoutesOption)) {
        sim::SimConfig listing;
        listing.seed = sim::SeedKind::Empty;
        listing.passwordIterations = 1;
        listing.testHooks = true;
        const sim::SimServer server(listing);
        for (const QString &row : server.routeTable())
            printLine(row);
        return 0;
    }

    const QString seed = parser.value(seedOption);
    if (seed == QLatin1String("demo"))
        config.seed = sim::SeedKind::Demo;
    else if (seed == QLatin1String("empty"))
        config.seed = sim::SeedKind::Empty;
    else if (seed.startsWith(QLatin1String("fleet:"))) {
        bool ok = false;
        // mid(6) drops the six characters of "fleet:". "fleet:250" gives 250, while "fleet:" or
        // "fleet:x" fails to parse. A negative count such as "fleet:-3" parses but is rejected by
        // the range check.
        config.fleetSize = seed.mid(6).toInt(&ok);
        if (!ok || config.fleetSize < 0 || config.fleetSize > sim::maxSeedFleetSize)
            fail(QStringLiteral("--seed fleet:N takes a number of workstations from 0 to %1")
                     .arg(sim::maxSeedFleetSize));
        config.seed = sim::SeedKind::Fleet;
    } else
        fail(QStringLiteral("--seed takes demo, empty or fleet:N"));
    // The demo's agents are alive; an empty service has none to simulate.
    config.fleetSimulation = config.seed == sim::SeedKind::Demo;
    // Only "busy" changes the config. "calm" keeps the config's default pace, and any other word
    // fails.
    const QString pace = parser.value(fleetPaceOption);
    if (pace == QLatin1String("busy"))
        config.fleetPace = sim::FleetPace::Busy;
    else if (pace != QLatin1String("calm"))
        fail(QStringLiteral("--fleet-pace takes calm or busy"));
    // Only validated here; the value is read again after the server is built to choose the agents'
    // media factory.
    const QString agentVideo = parser.value(agentVideoOption);
    if (agentVideo != QLatin1String("live") && agentVideo != QLatin1String("replay"))
        fail(QStringLiteral("--agent-video takes live or replay"));

    // Each fallback is the config's own default, so an absent option leaves that default in place.
    config.accessTokenLifetimeSeconds =
        positiveInt(parser, tokenLifetimeOption, config.accessTokenLifetimeSeconds);
    config.employeeTokenLifetimeSeconds =
        positiveInt(parser, employeeTokenLifetimeOption, config.employeeTokenLifetimeSeconds);

    // A key file takes precedence over the environment variable. trimmed() drops surrounding
    // whitespace such as a trailing newline, so it does not count toward the key's length.
    if (parser.isSet(secretFileOption)) {
        QFile file(parser.value(secretFileOption));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        config.jwtSecret = file.readAll().trimmed();
    } else {
        config.jwtSecret = qgetenv("VELTRATEAM_SIM_JWT_SECRET");
    }
    // The length check applies only when a key was supplied. A 31-byte key fails, and 32 bytes
    // passes.
    if (!config.jwtSecret.isEmpty() && config.jwtSecret.size() < 32)
        fail(QStringLiteral("the token signing key must be at least 32 bytes"));

    if (parser.isSet(returnUrlOption)) {
        config.consoleReturnUrl = QUrl(parser.value(returnUrlOption), QUrl::StrictMode);
        if (!config.consoleReturnUrl.isValid() || config.consoleReturnUrl.scheme().isEmpty())
            fail(QStringLiteral("--console-return-url takes an absolute address"));
    }

    bool portOk = false;
    // toUInt() rejects negative input. After the 65535 bound check, the later cast to quint16
    // cannot truncate.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        fail(QStringLiteral("--port takes a number from 0 to 65535"));

    std::unique_ptr<sim::SimServer> server;
    // A DbError thrown while the server is built becomes an ordinary fail() with exit status 2,
    // instead of an uncaught exception.
    try {
        server = std::make_unique<sim::SimServer>(config);
    } catch (const sim::DbError &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    // The simulated agents answer viewing sessions over WebRTC.
    server->setAgentMediaFactory(sim::WebRtcAgentMedia::factory(
        agentVideo == QLatin1String("replay") ? sim::WebRtcAgentMedia::Video::Replay
                                              : sim::WebRtcAgentMedia::Video::Live));
    // listen() answers the port actually bound, or 0 on failure. With --port 0, this is the port
    // the system picked.
    const quint16 bound = server->listen(static_cast<quint16>(port));
    if (bound == 0) {
        // Exit status 1 marks a listen failure, apart from argument errors, which exit with 2.
        std::fprintf(stderr, "veltrateam-sim: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    // Scripts read the port from this first line.
    printLine(QStringLiteral("listening on http://127.0.0.1:%1").arg(bound));
    // Follows the port line, so readers that take only the first line are unaffected.
    printLine(QStringLiteral("data: %1")
                  .arg(config.dataFile.isEmpty() ? QStringLiteral("in memory") : config.dataFile));
    // Reports what the seed put in the database, as the server describes it.
    printLine(sim::describeSeed(server->seedReport()));
    // The event loop carries the server's work from here until the application quits, and its
    // return value becomes the exit status.
    return app.exec();
}
