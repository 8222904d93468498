// Controllers find the services of the engine that made them; hubs come from the services.

#include "core/api_client.h"
#include "core/hub_connection.h"
#include "core/services.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

// Checks how Services objects are found and how they build hubs. Services::attach ties a Services
// object to one QQmlEngine, and Services::of maps an object to the Services of the engine that
// created it. It falls back to Services::instance() when that engine has nothing attached, when
// the object came from no engine, or when the pointer is null. makeHub joins a hub path onto the
// ApiClient's base address and parents the hub to the given owner, unless a factory set through
// setHubFactory builds it instead.
class TestServices : public QObject
{
    Q_OBJECT

private slots:
    void controllersFindTheirEnginesServices();
    void hubsComeFromTheServices();
};

void TestServices::controllersFindTheirEnginesServices()
{
    ApiClient api(QStringLiteral("http://127.0.0.1:1"));
    auto services = std::make_unique<Services>(&api);
    QQmlEngine engine;
    QQmlEngine other;
    Services::attach(&engine, services.get());

    // Each QtObject is created from inline QML through the given engine, so its context records
    // which engine made it; the empty QUrl is the component's base address.
    const auto make = [](QQmlEngine &by) {
        QQmlComponent component(&by);
        component.setData("import QtQml\nQtObject {}", QUrl());
        return std::unique_ptr<QObject>(component.create());
    };
    const std::unique_ptr<QObject> made = make(engine);
    const std::unique_ptr<QObject> madeByOther = make(other);
    QVERIFY(made && madeByOther);
    QObject plain;

    QCOMPARE(Services::of(made.get()), services.get());
    // Nothing attached, or not made by an engine: the process's.
    QCOMPARE(Services::of(madeByOther.get()), Services::instance());
    QCOMPARE(Services::of(&plain), Services::instance());
    QCOMPARE(Services::of(nullptr), Services::instance());
    // The process-wide instance has a client of its own, so falling back never hands out the local
    // ApiClient.
    QVERIFY(Services::instance()->api() != &api);

    // Services that went are never handed out.
    services.reset();
    QCOMPARE(Services::of(made.get()), Services::instance());
}

void TestServices::hubsComeFromTheServices()
{
    ApiClient api(QStringLiteral("http://127.0.0.1:1/base"));
    Services services(&api);
    QObject owner;

    HubConnection *hub = services.makeHub(QStringLiteral("/hubs/monitor"), &owner);
    // The base path /base is kept and the hub path is appended after it, rather than resolved
    // against the host root.
    QCOMPARE(hub->hubUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/base/hubs/monitor")));
    QCOMPARE(hub->parent(), &owner);

    QString asked;
    // Once a factory is set, makeHub passes it the path and owner and returns whatever it builds,
    // here a hub at an unrelated ws address.
    services.setHubFactory([&asked](const QString &path, QObject *parent) {
        asked = path;
        return new HubConnection(QUrl(QStringLiteral("ws://127.0.0.1:2/elsewhere")), {}, parent);
    });
    hub = services.makeHub(QStringLiteral("/hubs/monitor"), &owner);
    QCOMPARE(asked, QStringLiteral("/hubs/monitor"));
    QCOMPARE(hub->hubUrl(), QUrl(QStringLiteral("ws://127.0.0.1:2/elsewhere")));
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
