#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

using FakeHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the fake server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    QByteArray path;   // without the query
    FakeHeaders headers;
    QByteArray body;

    // The value of a header (names compare without regard to case); nothing when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The cookies of the Cookie header by name.
    QMap<QByteArray, QByteArray> cookies() const;
};

// One scripted answer.
struct CannedResponse
{
    int status = 200;
    FakeHeaders headers; // Content-Length is added by the server
    QByteArray body;
    bool hold = false;           // kept back until release() is called for its path
    bool dropConnection = false; // close the connection instead of answering
    // After `body`, this many filler bytes are written as fast as the client takes them (a
    // hostile service's endless answer). With announceLength false no Content-Length is sent
    // and the body ends when the connection closes.
    qint64 streamBytes = 0;
    bool announceLength = true;
    // With streamBytes: the connection closes once this many filler bytes are written, though
    // the announced length promised them all (an answer cut short). Negative: never.
    qint64 cutAfter = -1;

    static CannedResponse json(int status, QByteArray body, bool hold = false);
    CannedResponse &withHeader(QByteArray name, QByteArray value)
    {
        headers.append(std::pair{std::move(name), std::move(value)});
        return *this;
    }
};

// A small HTTP/1.1 server on the loopback interface that records every request and answers
// from a script of canned responses per path. Connections stay open between requests; bodies
// are read by Content-Length. Paths with no script are answered 404.
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseAddress() const;

    // The answers for a path (without query): used in order, the last one repeats.
    void script(const QByteArray &path, QList<CannedResponse> responses);
    void setResponse(const QByteArray &path, CannedResponse response)
    {
        script(path, {std::move(response)});
    }
    // Answers the path from a function of the request (takes precedence over a script).
    using Handler = std::function<CannedResponse(const RecordedRequest &request)>;
    void setHandler(const QByteArray &path, Handler handler);

    // Connections accepted so far, whether or not a request came over them.
    int connectionCount() const { return m_connectionCount; }
    // Bytes of streamed filler written for the path (see CannedResponse::streamBytes).
    qint64 streamedBytes(QByteArrayView path) const;

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(QByteArrayView path) const;
    int requestCount(QByteArrayView path) const;
    // How many answers for the path were written (held ones once released).
    int answeredCount(QByteArrayView path) const;
    int heldCount(QByteArrayView path) const;
    // Sends the held answers of the path; returns how many.
    int release(QByteArrayView path);

signals:
    void requestReceived(const QByteArray &path);
    void answered(const QByteArray &path);

private:
    struct Connection
    {
        QTcpSocket *socket = nullptr;
        QByteArray buffer;
        bool waiting = false; // an answer is held for this connection
    };
    struct Held
    {
        QTcpSocket *socket;
        QByteArray path;
        CannedResponse response;
    };

    void onNewConnection();
    void processBuffer(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, RecordedRequest request);
    void write(QTcpSocket *socket, const QByteArray &path, const CannedResponse &response);
    void pump(QTcpSocket *socket);

    struct Stream
    {
        QByteArray path;
        qint64 remaining = 0;
        bool closeAtEnd = false;
        qint64 cutAt = -1; // remaining bytes at which the connection is cut; -1: never
    };

    QTcpServer *m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QHash<QByteArray, QList<CannedResponse>> m_scripts;
    QList<RecordedRequest> m_requests;
    QList<Held> m_held;
    QHash<QByteArray, int> m_answered;
    QHash<QByteArray, Handler> m_handlers;
    QHash<QTcpSocket *, Stream> m_streams;
    QHash<QByteArray, qint64> m_streamed;
    int m_connectionCount = 0;
};
