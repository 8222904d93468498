#pragma once

// The services a window's controllers use: the API client, the maker of hub connections and
// the maker of viewing links. Controllers take them from their owner (a constructor parameter,
// or from the engine that made them when QML makes them), never from a process-wide global, so
// a test or a second window gives its own.
//
// Lifetime: the object does not own what it is given. The host makes the process's services
// (instance()) before anything that uses them and attaches them to its engine; a test makes its
// own on its own API client and attaches them to its own engine.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ApiClient;
class HubConnection;
class QQmlEngine;
class ViewingLink;

namespace viewing {
struct StreamTicket;
struct LinkOptions;
} // namespace viewing

class Services : public QObject
{
    Q_OBJECT

public:
    // Makes a hub connection to `hubPath` ("/hubs/monitor") owned by `parent`.
    using HubFactory = std::function<HubConnection *(const QString &hubPath, QObject *parent)>;
    // Makes the link of a viewing session. Empty: the viewing library's own (WebRTC, with its
    // hub from makeHub), see viewing::makeLink.
    using LinkFactory = std::function<std::unique_ptr<ViewingLink>(
        const viewing::StreamTicket &ticket, const viewing::LinkOptions &options)>;

    // On `api` (not owned; may be null in tests that make no call).
    explicit Services(ApiClient *api, QObject *parent = nullptr);
    ~Services() override;

    // The process's services, on the process's one API client (one network access manager and
    // cookie jar, made on the service address in force when first asked for). Only the host's
    // start-up and the process-wide objects made on first use (the sign-in service, the archive
    // sync, the live state's QML fallback) take them from here.
    static Services *instance();

    ApiClient *api() const;

    // A hub connection to `hubPath` on the API client's service, authenticated with the
    // administrator's access token held at each attempt, unless a hub factory was set.
    HubConnection *makeHub(const QString &hubPath, QObject *parent) const;
    void setHubFactory(HubFactory factory) { m_hubFactory = std::move(factory); }

    const LinkFactory &linkFactory() const { return m_linkFactory; }
    void setLinkFactory(LinkFactory factory) { m_linkFactory = std::move(factory); }

    // The services of the controllers an engine makes (until the services or the engine go),
    // and of its pictures of the service (ServiceImageProvider, "image://service/…").
    static void attach(QQmlEngine *engine, Services *services);
    // The services attached to the engine that made `object`; the process's when the object
    // was not made by an engine or its engine has none.
    static Services *of(const QObject *object);

private:
    QPointer<ApiClient> m_api;
    HubFactory m_hubFactory;
    LinkFactory m_linkFactory;
};
