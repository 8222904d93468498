#pragma once

// The stand-in service as a benchmark runs it: a separate process on a free loopback port,
// and a super administrator's sign-in on it.

#include "core/api_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace bench {

// Starts `veltrateam-sim` with the arguments (after "--port 0") and answers its base address.
inline QString startService(QProcess &sim, const QStringList &arguments, int waitMs = 60000)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // The service must not outlive the benchmark (it would keep whatever the benchmark's
    // caller handed down, such as a lock).
    sim.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    sim.start(QStringLiteral(VELTRATEAM_SIM),
              QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(waitMs))
        qFatal("the stand-in service did not start");
    return QString::fromUtf8(sim.readLine()).trimmed().section(QLatin1Char(' '), -1);
}

// Signs in as the seeded super administrator; answers the HTTP status.
inline QCoro::Task<int> signIn(ApiClient *api)
{
    QJsonObject credentials{
        {QStringLiteral("email"), QStringLiteral("avery.stone@northwind.example")},
        {QStringLiteral("password"), QStringLiteral("SuperDemo-1")}};
    RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), credentials);
    const ApiResponse r =
        co_await api->send(QStringLiteral("/api/auth/login"), options, RequestTraits{});
    api->setAccessToken(
        QJsonDocument::fromJson(r.body).object().value(QStringLiteral("accessToken")).toString());
    co_return r.status;
}

} // namespace bench
