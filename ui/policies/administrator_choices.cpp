/*
 * Loads the organisation's administrators from /api/administrators and turns each into a picker
 * entry holding its id, display text, role and a Super Administrator flag. The constructor queues
 * a first load for the next event-loop turn, and reload starts another at any time. Each load
 * raises m_generation, and a load writes its result only when the guard check after the request
 * passes. changed is emitted once when loading starts and again when it ends.
 */
#include "policies/administrator_choices.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "policies/settings_log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString loadFailure = QStringLiteral("Failed to load administrators.");

// An unknown role comes back as given, and an empty role stays empty, so the entry's text is then
// the bare name.
QString roleLabel(const QString &role)
{
    if (role == QLatin1String("SuperAdministrator"))
        return QStringLiteral("Super Administrator");
    if (role == QLatin1String("Administrator"))
        return QStringLiteral("Administrator");
    if (role == QLatin1String("ReadOnlyMonitor"))
        return QStringLiteral("Read-Only Monitor");
    return role;
}

} // namespace

AdministratorChoices::AdministratorChoices(QObject *parent)
    : QObject(parent)
{
    // Deferring the first load lets a setServices call made right after construction take effect.
    // The load is skipped when one has already started, because m_generation is then above zero.
    QTimer::singleShot(0, this, [this] {
        if (m_generation == 0)
            reload();
    });
}

void AdministratorChoices::reload()
{
    tasks::start(this, load(), lcSettings(), "load the administrators");
}

QCoro::Task<> AdministratorChoices::load()
{
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    emit changed();
    Services *services = m_services ? m_services.data() : Services::of(this);
    QString failure;
    QJsonArray answer;
    try {
        QCoro::Task<ApiResponse> request =
            callService(services ? services->api() : nullptr, QStringLiteral("/api/administrators"),
                        {}, loadFailure);
        const ApiResponse response = co_await std::move(request);
        answer = jsonArray(response, loadFailure);
    } catch (const UserError &error) {
        // A blank message falls back to the load failure text. On failure m_choices is not
        // cleared, so the previous choices stay.
        failure = error.message().trimmed().isEmpty() ? loadFailure : error.message();
    }
    if (!guard)
        co_return;
    m_loading = false;
    m_error = failure;
    if (failure.isEmpty()) {
        m_choices.clear();
        for (const QJsonValue &value : answer) {
            const QJsonObject admin = value.toObject();
            const QString id = jsonId(admin.value(QLatin1String("id")));
            // An entry without an id would have no value to pick, so it is dropped.
            if (id.isEmpty())
                continue;
            QString name = jsonString(admin, QLatin1String("displayName")).trimmed();
            if (name.isEmpty())
                name = jsonString(admin, QLatin1String("email"));
            const QString role = jsonString(admin, QLatin1String("role"));
            const QString label = roleLabel(role);
            // For example, role ReadOnlyMonitor gives the text "{name} · Read-Only Monitor" and
            // superAdministrator false.
            m_choices.append(
                QVariantMap{{QStringLiteral("value"), id},
                            {QStringLiteral("text"),
                             label.isEmpty() ? name : name + QStringLiteral(" · ") + label},
                            {QStringLiteral("role"), role},
                            {QStringLiteral("superAdministrator"),
                             role == QLatin1String("SuperAdministrator")}});
        }
    }
    emit changed();
}
