/*
 * Drives the software releases card. load fetches the release list from the service and turns each
 * entry into display fields; publishNow checks the form, posts it, then resets the form and
 * reloads the list. reload and publish start these coroutines as tasks from QML. The list side
 * (loading, loaded, loadError, releases) shares listChanged, and the form side shares formChanged.
 * m_locale formats publish times, and m_services, or a Services object looked up from this one,
 * supplies the API client.
 */
#include "policies/releases_controller.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/service_times.h"
#include "core/tasks.h"
#include "media/screenshot_rules.h"
#include "policies/settings_catalogue.h"
#include "policies/settings_log.h"
#include "policies/settings_rules.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>

namespace {

const QString loadFailure = QStringLiteral("Failed to load releases.");
const QString publishFailure = QStringLiteral("Failed to publish release.");

// Case-sensitive: Production gets success, Pilot gets warning, and any other name, including an
// empty one, gets primary.
QString channelTone(const QString &channel)
{
    if (channel == QLatin1String("Production"))
        return QStringLiteral("success");
    if (channel == QLatin1String("Pilot"))
        return QStringLiteral("warning");
    return QStringLiteral("primary");
}

} // namespace

ReleasesController::ReleasesController(QObject *parent)
    : QObject(parent)
{}

ReleasesController::~ReleasesController() = default;

ApiClient *ReleasesController::api() const
{
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void ReleasesController::setFormOpen(bool open)
{
    // Writing the current value emits nothing, so bindings are not notified again.
    if (m_formOpen == open)
        return;
    m_formOpen = open;
    emit formChanged();
}

QStringList ReleasesController::channels() const
{
    return settings_catalogue::releaseChannels();
}

QString ReleasesController::hashPlaceholder()
{
    // The hash of an empty byte array, hex-encoded in lower case, so the placeholder has the
    // 64-character shape of a SHA-256 hex digest.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex());
}

void ReleasesController::reload()
{
    tasks::start(this, load(), lcSettings(), "load the releases");
}

void ReleasesController::publish()
{
    tasks::start(this, publishNow(), lcSettings(), "publish a release");
}

QCoro::Task<> ReleasesController::load()
{
    // A fresh generation for each load; a false guard after the await drops the results of a load
    // that has been overtaken.
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    emit listChanged();
    QString failure;
    QJsonArray answer;
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), QStringLiteral("/api/software-releases"), {}, loadFailure);
        const ApiResponse response = co_await std::move(request);
        answer = jsonArray(response, loadFailure);
    } catch (const UserError &error) {
        // A blank or whitespace-only message falls back to the generic load failure text.
        failure = error.message().trimmed().isEmpty() ? loadFailure : error.message();
    }
    if (!guard)
        co_return;
    m_loading = false;
    // On failure the earlier releases and loaded flag stay as they were; only the error text
    // changes.
    if (!failure.isEmpty()) {
        m_loadError = failure;
        emit listChanged();
        co_return;
    }
    // A success clears any earlier error and replaces the whole list in the service's order.
    m_loadError.clear();
    m_loaded = true;
    m_releases.clear();
    for (const QJsonValue &value : answer) {
        const QJsonObject release = value.toObject();
        const QString channel = jsonString(release, QLatin1String("channel"));
        const QDateTime published =
            service_times::parseUtc(release.value(QLatin1String("publishedUtc")));
        // Example: a parsable time gives "Published <local date and time>", an unparsable one
        // gives "Published —", and a minimum of "1.4" appends " · min v1.4".
        QString publishedText =
            QStringLiteral("Published ") +
            (published.isValid() ? screenshot_rules::localDateTime(published, m_locale)
                                 : QStringLiteral("—"));
        const QString minimum = jsonString(release, QLatin1String("minimumSupportedVersion"));
        if (!minimum.isEmpty())
            publishedText += QStringLiteral(" · min v") + minimum;
        m_releases.append(
            QVariantMap{{QStringLiteral("id"), jsonId(release.value(QLatin1String("id")))},
                        {QStringLiteral("versionText"),
                         QStringLiteral("v") + jsonString(release, QLatin1String("version"))},
                        {QStringLiteral("publishedText"), publishedText},
                        {QStringLiteral("channel"), channel},
                        {QStringLiteral("tone"), channelTone(channel)}});
    }
    emit listChanged();
}

QCoro::Task<> ReleasesController::publishNow()
{
    // A publish already in flight makes the call return silently, with no error shown.
    if (m_publishing)
        co_return;
    const settings_rules::Release release{m_version, m_channel,     m_hash, m_signature,
                                          m_minimum, m_downloadUrl, m_size};
    // The check runs before any state changes, so a refused form leaves publishing false and shows
    // only the returned problem text.
    const QString problem = settings_rules::releaseProblem(release);
    if (!problem.isEmpty()) {
        m_formError = problem;
        emit formChanged();
        co_return;
    }
    // A publish is never superseded the way a load is, so it only needs to know after the await
    // that the object still exists.
    const QPointer<ReleasesController> self(this);
    const QString minimum = m_minimum.trimmed();
    // A size that does not parse is sent as JSON null, just as an empty minimum version is.
    const std::optional<qint64> size = settings_rules::parseSize(m_size);
    const QJsonObject body{
        {QStringLiteral("version"), m_version.trimmed()},
        {QStringLiteral("channel"), m_channel},
        {QStringLiteral("hash"), m_hash.trimmed()},
        {QStringLiteral("signature"), m_signature.trimmed()},
        {QStringLiteral("minimumSupportedVersion"),
         minimum.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(minimum)},
        {QStringLiteral("downloadUrl"), m_downloadUrl.trimmed()},
        {QStringLiteral("sizeBytes"), size ? QJsonValue(*size) : QJsonValue(QJsonValue::Null)}};
    m_publishing = true;
    m_formError.clear();
    emit formChanged();
    QString failure;
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), QStringLiteral("/api/software-releases"),
                        RequestOptions::json("POST", body), publishFailure);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? publishFailure : error.message();
    }
    // If the object was destroyed during the request, stop without touching members.
    if (!self)
        co_return;
    m_publishing = false;
    if (!failure.isEmpty()) {
        m_formError = failure; // the form stays filled in
        emit formChanged();
        co_return;
    }
    // The fields go back to the values they are initialised with, including the Development
    // channel.
    m_version.clear();
    m_channel = QStringLiteral("Development");
    m_hash.clear();
    m_signature.clear();
    m_downloadUrl.clear();
    m_minimum.clear();
    m_size.clear();
    m_formOpen = false;
    emit formChanged();
    // Reloading makes the new release appear; errors from this load go to loadError, not
    // formError.
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}
