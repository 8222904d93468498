/*
 * Follows a data-retention deletion job by reading its record on each tick of m_poll until the
 * status is Completed or Failed, then emits finished with the last record. Setting jobId or
 * jobPath restarts the follow: the generation moves on, the old record is dropped, and polling
 * starts again when an id is set. readJob() goes through an injected reader when one is set;
 * otherwise it GETs jobPath followed by the encoded id. The getters all read fields of the last
 * record.
 */
#include "shell/deletion_job_follower.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "shell/design/format_bytes.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const QString jobFailure = QStringLiteral("Failed to read the deletion job.");
const QString noServiceFailure = QStringLiteral("No service to read the deletion job from.");

} // namespace

const QString DeletionJobFollower::defaultJobPath = QStringLiteral("/api/data-retention/jobs/");

DeletionJobFollower::DeletionJobFollower(QObject *parent)
    : QObject(parent)
    , m_poll([this] { return poll(); })
{
    m_poll.setInterval(std::chrono::milliseconds(intervalMs));
}

Services *DeletionJobFollower::services() const
{
    // A Services object that was given explicitly wins; otherwise the one found through
    // Services::of for this object is used.
    return m_services ? m_services.data() : Services::of(this);
}

void DeletionJobFollower::setJobId(const QString &id)
{
    if (m_jobId == id)
        return;
    m_jobId = id;
    emit jobIdChanged();
    restart();
}

void DeletionJobFollower::setJobPath(const QString &path)
{
    if (m_jobPath == path)
        return;
    m_jobPath = path;
    emit jobPathChanged();
    restart();
}

void DeletionJobFollower::restart()
{
    ++m_generation;
    // The active state is captured before stopping, so followingChanged fires only on a real
    // change. For example, switching from one id to another while polling stays active and emits
    // nothing.
    const bool wasFollowing = m_poll.active();
    m_poll.stop();
    // The record is cleared only when there was one, so an empty follower emits no spurious
    // jobChanged.
    if (m_answered || !m_job.isEmpty()) {
        m_answered = false;
        m_job = {};
        emit jobChanged();
    }
    if (!m_jobId.isEmpty())
        m_poll.start();
    if (wasFollowing != m_poll.active())
        emit followingChanged();
}

QCoro::Task<QJsonObject> DeletionJobFollower::readJob(QString jobId)
{
    if (m_reader)
        co_return co_await m_reader(jobId);
    Services *given = services();
    ApiClient *api = given ? given->api() : nullptr;
    if (!api)
        throw UserError(noServiceFailure);
    // The id comes from the service: it stays one segment of the path.
    const QString path = m_jobPath + QString::fromLatin1(QUrl::toPercentEncoding(jobId));
    const ApiResponse response = co_await api->apiFetch(path);
    requireSuccessOrApiError(response, jobFailure);
    co_return jsonObject(response, jobFailure);
}

QCoro::Task<> DeletionJobFollower::poll()
{
    if (m_jobId.isEmpty())
        co_return;
    // The guard is taken before the read. A restart during the read bumps the generation, and the
    // answer is then dropped.
    const tasks::Guard guard(this, m_generation);
    QJsonObject job;
    try {
        job = co_await readJob(m_jobId);
    } catch (...) {
        co_return; // a failed read is ignored: the next tick reads again
    }
    if (!guard)
        co_return;
    m_job = job;
    m_answered = true;
    emit jobChanged();
    const QString state = status();
    // Any other status, including an empty one, keeps polling.
    if (state != u"Completed" && state != u"Failed")
        co_return;
    // Stop before telling: the handler may start another job at once.
    ++m_generation;
    m_poll.stop();
    emit followingChanged();
    emit finished(m_job.toVariantMap());
}

QString DeletionJobFollower::status() const
{
    return m_job.value(QLatin1String("status")).toString();
}

QString DeletionJobFollower::scopeLabel() const
{
    return m_job.value(QLatin1String("scopeLabel")).toString();
}

double DeletionJobFollower::processedItems() const
{
    return m_job.value(QLatin1String("processedItems")).toDouble();
}

double DeletionJobFollower::totalItems() const
{
    return m_job.value(QLatin1String("totalItems")).toDouble();
}

double DeletionJobFollower::bytesFreed() const
{
    return m_job.value(QLatin1String("bytesFreed")).toDouble();
}

int DeletionJobFollower::percent() const
{
    const double total = totalItems();
    // The negated test also catches NaN. For example, 30 processed of 120 gives 25; processed
    // above total clamps to 100.
    if (!(total > 0))
        return 0;
    return int(std::lround(std::clamp(100.0 * processedItems() / total, 0.0, 100.0)));
}

QString DeletionJobFollower::detailText() const
{
    // Before the first answer, the text shows a placeholder scope and the queued state.
    if (!m_answered)
        return QStringLiteral("· … · queued");
    const QLocale locale;
    const QString scope = scopeLabel();
    QString text = QStringLiteral("· ") + (scope.isEmpty() ? QStringLiteral("…") : scope) +
                   QStringLiteral(" · ") + locale.toString(qint64(processedItems())) +
                   QStringLiteral(" of ") + locale.toString(qint64(totalItems()));
    // The freed part appears only when bytes were freed, giving for example "· Recordings · 12 of
    // 40 · <size> freed".
    if (bytesFreed() > 0)
        text += QStringLiteral(" · ") + formatBytes(bytesFreed()) + QStringLiteral(" freed");
    return text;
}
