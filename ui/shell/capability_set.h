#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>

class ApiClient;

// The signed-in administrator's capabilities. The first view that asks starts the one fetch;
// every view shares it. A failed fetch gives the waiting views the empty set and is forgotten,
// so the next view to ask fetches again. Invalidation and sign-out forget the set.
class CapabilitySet : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell owns the capability set")
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)

public:
    explicit CapabilitySet(ApiClient *client, QObject *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    // False while not loaded.
    Q_INVOKABLE bool has(const QString &key) const;

    // The set, fetching it first unless it is loaded; the empty set when the fetch failed.
    [[nodiscard]] QCoro::Task<QSet<QString>> request();
    // Starts the fetch for views that only bind to has() and `loaded`.
    Q_INVOKABLE void ensureLoaded();

    // Forgets the set (capabilities were saved elsewhere); the next request fetches again.
    Q_INVOKABLE void invalidate();
    // Sign-out and session expiry: forget the set and drop an answer still under way.
    void reset();

    static const QString loadFailedMessage;

signals:
    void changed();
    void settled(const QSet<QString> &keys);

private:
    [[nodiscard]] QCoro::Task<> fetch();

    QPointer<ApiClient> m_client;
    QSet<QString> m_keys;
    bool m_loaded = false;
    bool m_fetching = false;
    quint64 m_generation = 0;
};
