#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;
class QWebSocket;

// A scriptable hub server for client tests: negotiation under "<path>/negotiate" and the
// WebSocket on the same port, speaking the hub protocol's JSON encoding. It records what the
// client sent and lets the test push raw frames, drop or close connections.
class FakeHub : public QObject
{
    Q_OBJECT

public:
    struct Negotiate
    {
        QByteArray authorization; // the Authorization header as sent
        QUrlQuery query;
        qint64 atMs = 0; // since the hub was made
    };
    struct Socket
    {
        QUrlQuery query; // id, access_token…
        QWebSocket *socket = nullptr;
        QByteArray buffer;
        bool handshakeDone = false;
        QList<QJsonObject> received; // after the handshake
    };
    // A hub method: result, or an error text.
    struct Outcome
    {
        QJsonValue result;
        std::optional<QString> error;
    };
    using Method = std::function<Outcome(const QJsonArray &arguments)>;

    explicit FakeHub(QString path = QStringLiteral("/hub"), QObject *parent = nullptr);
    ~FakeHub() override;

    bool listen();
    QString url() const; // http://127.0.0.1:<port><path>

    // Negotiation answers: null gives the standard answer with a fresh id; otherwise this status
    // and body.
    void setNegotiateAnswer(std::optional<std::pair<int, QByteArray>> answer)
    {
        m_negotiateAnswer = std::move(answer);
    }
    // What the handshake is answered with (the separator is added); nothing: no answer.
    void setHandshakeAnswer(std::optional<QByteArray> answer) { m_handshakeAnswer = answer; }
    void setMethod(const QString &name, Method method) { m_methods.insert(name, method); }

    const QList<Negotiate> &negotiations() const { return m_negotiations; }
    const QList<std::shared_ptr<Socket>> &sockets() const { return m_sockets; }
    std::shared_ptr<Socket> lastSocket() const
    {
        return m_sockets.isEmpty() ? nullptr : m_sockets.last();
    }
    // Every message the client sent on any socket after the handshake, in order.
    QList<QJsonObject> received() const;

    // Sends text as it is to every open socket.
    void sendRaw(const QByteArray &text);
    void invokeClient(const QString &target, const QJsonArray &arguments,
                      const QString &invocationId = {});
    // Ends every open socket without a word.
    void dropAll();

signals:
    void handshakeReceived();
    void handshakeCompleted();
    void messageReceived(const QJsonObject &message);

private:
    void onNewSocket();
    void onText(const std::shared_ptr<Socket> &socket, const QString &text);

    QString m_path;
    QHttpServer *m_server;
    quint16 m_port = 0;
    QElapsedTimer m_clock;
    int m_nextId = 0;
    std::optional<std::pair<int, QByteArray>> m_negotiateAnswer;
    std::optional<QByteArray> m_handshakeAnswer = QByteArrayLiteral("{}");
    QHash<QString, Method> m_methods;
    QList<Negotiate> m_negotiations;
    QList<std::shared_ptr<Socket>> m_sockets;
};
