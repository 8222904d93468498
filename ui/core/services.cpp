/*
 * Keeps a map from engine to services, so that objects QML made find their engine's services
 * through of(), falling back to the lazily made process-wide instance. attach() also swaps the
 * engine's service image provider.
 */
#include "core/services.h"

#include "core/api_client.h"
#include "core/hub_connection.h"
#include "core/service_address.h"
#include "core/service_image_provider.h"

#include <QHash>
#include <QQmlEngine>

namespace {

// Which services each engine's controllers use. UI thread only.
QHash<const QQmlEngine *, QPointer<Services>> &attached()
{
    static QHash<const QQmlEngine *, QPointer<Services>> map;
    return map;
}

} // namespace

Services::Services(ApiClient *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{}

Services::~Services() = default;

Services *Services::instance()
{
    // Made on the first call; the client takes the service address in force at that moment.
    static Services *services = [] {
        auto *made = new Services(nullptr);
        made->m_api = new ApiClient(ServiceAddress::current(), made);
        return made;
    }();
    return services;
}

ApiClient *Services::api() const
{
    return m_api;
}

HubConnection *Services::makeHub(const QString &hubPath, QObject *parent) const
{
    if (m_hubFactory)
        return m_hubFactory(hubPath, parent);
    return HubConnection::forService(m_api, hubPath, parent);
}

void Services::attach(QQmlEngine *engine, Services *services)
{
    if (!engine)
        return;
    if (!attached().contains(engine)) {
        // The cleanup is connected only on an engine's first attach, so attaching again adds no
        // second connection.
        QObject::connect(engine, &QObject::destroyed, [engine] { attached().remove(engine); });
    }
    attached().insert(engine, services);
    // The engine's pictures of the service come through these services' client.
    engine->removeImageProvider(QLatin1String(ServiceImageProvider::providerId));
    if (services) {
        engine->addImageProvider(QLatin1String(ServiceImageProvider::providerId),
                                 new ServiceImageProvider(services));
    }
}

Services *Services::of(const QObject *object)
{
    if (const QQmlEngine *engine = object ? qmlEngine(object) : nullptr) {
        // A QPointer entry whose services were deleted reads null, so of() then falls back to
        // instance().
        if (Services *services = attached().value(engine))
            return services;
    }
    return instance();
}
