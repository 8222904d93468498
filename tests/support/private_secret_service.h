#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A Secret Service of the test's own: a private D-Bus session bus with an unlocked GNOME
// Keyring on it, in a temporary home, so that tests use a real credential store without
// touching the user's. Both daemons end with this object.
class PrivateSecretService
{
public:
    PrivateSecretService();
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService &) = delete;
    PrivateSecretService &operator=(const PrivateSecretService &) = delete;

    // Starts the bus and the keyring and waits until the keyring serves. False, with the
    // reason in whyNot(), when either cannot be started here.
    bool start();
    QString whyNot() const { return m_whyNot; }

    // The bus address (DBUS_SESSION_BUS_ADDRESS).
    QString busAddress() const { return m_address; }
    // This process's environment with the private bus in place of any other.
    QProcessEnvironment environment() const;

private:
    bool fail(const QString &reason);
    bool nameHasOwner(const QString &name) const;

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_whyNot;
};
