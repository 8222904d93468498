#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;
class CredentialStore;
class CredentialStoreError;

// Keeps the administrator's renewal cookie — and nothing else: never the access token, never a
// password — in a credential store, so that a session outlives the process the way it outlives
// a reload of a web page: after a restart the restore puts the cookie back into the client's
// jar and the usual renewal turns it into a token.
//
// The kept cookie follows the session: kept at sign-in (keep()), replaced whenever the jar's
// renewal cookie changes (the service rotates it at every renewal; the keeper looks after each
// finished reply of the client), removed at sign-out, when a renewal is refused and when the
// session expires (forget(), and by itself when the client drops its token). Store operations run
// one at a time in the order asked, and only the latest wish is carried out, so a slow store never
// leaves an older cookie behind a newer one.
//
// A store that cannot be reached turns the keeper off for the life of the process, with one
// line in the log: sessions then last as long as the process, as without a keeper.
//
// Lives on the UI thread; the client and the store must outlive it.
class SessionKeeper : public QObject
{
    Q_OBJECT

public:
    SessionKeeper(ApiClient &client, CredentialStore &store, QObject *parent = nullptr);
    ~SessionKeeper() override;

    // The store key of a service address: one kept session per service.
    static QString keyFor(const QString &baseAddress);

    // Puts the kept cookie into the client's jar, unless the jar already holds a renewal
    // cookie of its own (the jar's is never older). Answers whether the jar now holds one.
    [[nodiscard]] QCoro::Task<bool> restore();

    // Keeps the renewal cookie the client's jar holds now; with none there, removes the kept
    // one. From now on every renewal keeps the new cookie.
    void keep();

    // Removes the kept cookie; renewals are no longer followed.
    void forget();

    // Completes once every store operation asked for so far has finished.
    [[nodiscard]] QCoro::Task<> settled();

    // False once the store proved unreachable.
    bool available() const { return m_available; }

signals:
    void idle();

private:
    QByteArray renewalCookies() const;
    void keepJarCookies();
    void want(std::optional<QByteArray> cookies);
    [[nodiscard]] QCoro::Task<> drain();
    void failed(const QString &operation, const CredentialStoreError &error);

    ApiClient &m_client;
    CredentialStore &m_store;
    QString m_key;
    bool m_following = false;
    QByteArray m_keptText; // the jar's renewal cookies as last handed to the store
    bool m_available = true;
    bool m_running = false;
    // What the store should hold next: a cookie text, or nothing (remove). Absent when the
    // store already holds what was last asked for.
    std::optional<std::optional<QByteArray>> m_wanted;
};
