// The credential store of the program against a real Secret Service: a private D-Bus session
// with an unlocked GNOME Keyring started for the test.

#include "core/credential_store.h"
#include "private_secret_service.h"
#include "task_wait.h"

#include <QTest>
#include <QUuid>

namespace {

const QString service = QStringLiteral("com.veltrateam.test");

// A key no earlier run used.
QString freshKey()
{
    return QStringLiteral("renewal-cookie test-") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class TestKeychainStore : public QObject
{
    Q_OBJECT

private slots:
    void withoutABusTheStoreIsUnreachable();
    void roundTrip();
    void keysAndServicesApart();

private:
    // Started on first use, after the test without a bus.
    bool startService();

    PrivateSecretService m_secrets;
    bool m_started = false;
    bool m_failed = false;
};

bool TestKeychainStore::startService()
{
    if (m_started || m_failed)
        return m_started;
    if (!m_secrets.start()) {
        m_failed = true;
        return false;
    }
    // Read on first use by the store's D-Bus client.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_secrets.busAddress().toUtf8());
    m_started = true;
    return true;
}

// No session bus at all (a service account, a bare container): an unreachable store, not a
// failure of one operation, and no fallback that would keep the secret anyway.
void TestKeychainStore::withoutABusTheStoreIsUnreachable()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veltrateam-test-bus");
    KeychainCredentialStore store(service);
    const QString key = freshKey();
    for (int operation = 0; operation < 3; ++operation) {
        try {
            switch (operation) {
            case 0:
                testsupport::waitFor(store.write(key, "vt_refresh=abc"));
                break;
            case 1:
                testsupport::waitFor(store.read(key));
                break;
            case 2:
                testsupport::waitFor(store.remove(key));
                break;
            }
            QFAIL(qPrintable(
                QStringLiteral("operation %1 succeeded without a store").arg(operation)));
        } catch (const CredentialStoreError &error) {
            QVERIFY2(error.unreachable(), qPrintable(error.message()));
        }
    }
}

void TestKeychainStore::roundTrip()
{
    if (!startService())
        QSKIP(qPrintable(QStringLiteral("No Secret Service could be started for the test: ") +
                         m_secrets.whyNot()));
    KeychainCredentialStore store(service);
    const QString key = freshKey();
    QVERIFY(!testsupport::waitFor(store.read(key)));

    const QByteArray first = "vt_refresh=first; HttpOnly; expires=Fri, 01-Jan-2038 00:00:00 GMT; "
                             "domain=127.0.0.1; path=/api/auth";
    testsupport::waitFor(store.write(key, first));
    QCOMPARE(testsupport::waitFor(store.read(key)).value_or(QByteArray()), QByteArray(first));

    // Replaced, as at every renewal.
    const QByteArray second = "vt_refresh=second; path=/api/auth\nother=1; path=/";
    testsupport::waitFor(store.write(key, second));
    QCOMPARE(testsupport::waitFor(store.read(key)).value_or(QByteArray()), QByteArray(second));

    testsupport::waitFor(store.remove(key));
    QVERIFY(!testsupport::waitFor(store.read(key)));
    // Removing what is not there is not an error.
    testsupport::waitFor(store.remove(key));
}

void TestKeychainStore::keysAndServicesApart()
{
    if (!startService())
        QSKIP(qPrintable(QStringLiteral("No Secret Service could be started for the test: ") +
                         m_secrets.whyNot()));
    KeychainCredentialStore store(service);
    KeychainCredentialStore other(service + QStringLiteral(".other"));
    const QString a = freshKey();
    const QString b = freshKey();
    testsupport::waitFor(store.write(a, "a"));
    testsupport::waitFor(store.write(b, "b"));
    testsupport::waitFor(other.write(a, "other a"));
    QCOMPARE(testsupport::waitFor(store.read(a)).value_or(QByteArray()), QByteArray("a"));
    QCOMPARE(testsupport::waitFor(store.read(b)).value_or(QByteArray()), QByteArray("b"));
    QCOMPARE(testsupport::waitFor(other.read(a)).value_or(QByteArray()), QByteArray("other a"));
    testsupport::waitFor(store.remove(a));
    QVERIFY(!testsupport::waitFor(store.read(a)));
    QCOMPARE(testsupport::waitFor(other.read(a)).value_or(QByteArray()), QByteArray("other a"));
    testsupport::waitFor(store.remove(b));
    testsupport::waitFor(other.remove(a));
}

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
