/*
 * Serves canned HTTP/1.1 answers on the loopback interface. onNewConnection registers each socket,
 * and readyRead appends its bytes to that connection's buffer. processBuffer cuts whole requests
 * out of the buffer by Content-Length and hands each to dispatch, which records it and picks a
 * handler, a scripted answer or a 404. write serialises the answer. A held answer sets the
 * connection's waiting flag, which stops parsing until release sends the answer and resumes with
 * any pipelined bytes. Streamed filler goes out through pump, re-entered from bytesWritten, so
 * only a bounded amount is ever queued; counters are keyed by path without the query.
 */
#include "fake_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Any status not listed still gets a non-empty phrase, so the status line always has its three
// parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Returns the first header whose name matches; later headers of the same name are not seen.
std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Every Cookie header is merged. Pairs split on ';' and then on the first '=', so "a=1; b=x=y"
// gives a→1 and b→x=y. A pair with no '=' or with an empty name is skipped, and a repeated name
// keeps its last value because insert overwrites.
QMap<QByteArray, QByteArray> RecordedRequest::cookies() const
{
    QMap<QByteArray, QByteArray> result;
    for (const auto &[key, value] : headers) {
        if (key.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &pair : value.split(';')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals > 0)
                result.insert(pair.left(equals).trimmed(), pair.mid(equals + 1).trimmed());
        }
    }
    return result;
}

// No Content-Length is set here; write computes it from the body and streamBytes.
CannedResponse CannedResponse::json(int status, QByteArray body, bool hold)
{
    CannedResponse response;
    response.status = status;
    response.withHeader("Content-Type", "application/json; charset=utf-8");
    response.body = std::move(body);
    response.hold = hold;
    return response;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen()
{
    // Port 0 lets the system pick a free port, which port() then reads back.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

QString FakeHttpServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeHttpServer::setHandler(const QByteArray &path, Handler handler)
{
    // Replaces any earlier handler for the path; dispatch consults handlers before scripts.
    m_handlers.insert(path, std::move(handler));
}

qint64 FakeHttpServer::streamedBytes(QByteArrayView path) const
{
    // Zero for a path that never streamed.
    return m_streamed.value(path.toByteArray());
}

void FakeHttpServer::script(const QByteArray &path, QList<CannedResponse> responses)
{
    // Replaces the whole earlier script for the path, including any answers not yet used.
    m_scripts.insert(path, std::move(responses));
}

QList<RecordedRequest> FakeHttpServer::requests(QByteArrayView path) const
{
    QList<RecordedRequest> result;
    // Matches on the path without its query, so "/a?x=1" and "/a" both count for "/a".
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

int FakeHttpServer::requestCount(QByteArrayView path) const
{
    return int(requests(path).size());
}

int FakeHttpServer::answeredCount(QByteArrayView path) const
{
    // Counts only written answers: a held answer counts once released, and a dropped connection
    // never counts.
    return m_answered.value(path.toByteArray());
}

int FakeHttpServer::heldCount(QByteArrayView path) const
{
    return int(std::count_if(m_held.begin(), m_held.end(),
                             [path](const Held &held) { return held.path == path; }));
}

int FakeHttpServer::release(QByteArrayView path)
{
    // The matches are collected first because write and processBuffer can dispatch new requests
    // that append to m_held while it would otherwise be iterated.
    QList<Held> toSend;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->path == path) {
            toSend.append(std::move(*it));
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (Held &held : toSend) {
        // The client may have disconnected while the answer was held.
        if (!m_connections.contains(held.socket))
            continue;
        // Cleared before processBuffer so that requests pipelined behind the held one are parsed
        // again.
        m_connections[held.socket].waiting = false;
        write(held.socket, held.path, held.response);
        processBuffer(held.socket);
    }
    return int(toSend.size());
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Parenting to the server deletes any sockets still open when it goes.
        socket->setParent(this);
        ++m_connectionCount;
        m_connections.insert(socket, Connection{socket, {}, false});
        // Each drain by the client tops up the streamed filler of an ongoing answer.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_connections[socket].buffer += socket->readAll();
            processBuffer(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Held answers of a vanished connection are discarded here, so they never count as
            // answered.
            m_connections.remove(socket);
            m_streams.remove(socket);
            m_held.removeIf([socket](const Held &held) { return held.socket == socket; });
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::processBuffer(QTcpSocket *socket)
{
    // Loops so that several pipelined requests in one buffer are answered in order. The map is
    // looked up again each turn because dispatch and write can disconnect the socket or change
    // m_connections.
    while (m_connections.contains(socket)) {
        Connection &connection = m_connections[socket];
        if (connection.waiting)
            return;
        const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting on '\n' and trimming each line also removes the '\r' of CRLF.
        const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // A request line without both a method and a target cannot be parsed, so the connection is
        // cut.
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }

        RecordedRequest request;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        const qsizetype query = request.target.indexOf('?');
        request.path = query < 0 ? request.target : request.target.left(query);
        // Without Content-Length the body is empty; with several, the last one wins, and a
        // non-numeric value reads as 0.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        // Waits for the whole body: with the blank line at offset 40 and length 10, at least 54
        // bytes must be buffered.
        if (connection.buffer.size() < bodyStart + length)
            return;
        request.body = connection.buffer.mid(bodyStart, length);
        connection.buffer.remove(0, bodyStart + length);
        dispatch(socket, std::move(request));
    }
}

void FakeHttpServer::dispatch(QTcpSocket *socket, RecordedRequest request)
{
    // The path is copied before the request is moved into the list.
    const QByteArray path = request.path;
    m_requests.append(std::move(request));
    emit requestReceived(path);

    CannedResponse response;
    // Precedence is handler, then script, then 404 for a missing or empty script. The first
    // scripted answer is taken while more than one remains, so [A, B] answers A, then B for every
    // later request.
    auto script = m_scripts.find(path);
    if (const auto handler = m_handlers.constFind(path); handler != m_handlers.cend()) {
        // The handler sees the stored copy, the same one later returned by requests().
        response = (*handler)(m_requests.last());
    } else if (script == m_scripts.end() || script->isEmpty()) {
        response = CannedResponse::json(404, R"({"message":"Not found."})");
    } else {
        response = script->size() > 1 ? script->takeFirst() : script->first();
    }

    if (response.hold) {
        // The waiting flag stops processBuffer from parsing more requests on this connection until
        // release.
        m_connections[socket].waiting = true;
        m_held.append({socket, path, std::move(response)});
        return;
    }
    write(socket, path, response);
}

void FakeHttpServer::write(QTcpSocket *socket, const QByteArray &path,
                           const CannedResponse &response)
{
    // A dropped connection writes nothing and does not count as answered.
    if (response.dropConnection) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                       reasonPhrase(response.status) + "\r\n";
    // Any Content-Length among the headers is left out, because the server writes its own.
    for (const auto &[name, value] : response.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            bytes += name + ": " + value + "\r\n";
    }
    // The announced length includes the filler: a body of 10 bytes with streamBytes 1000 announces
    // 1010. Without it, "Connection: close" tells the client that the body ends when the
    // connection closes.
    if (response.announceLength) {
        bytes +=
            "Content-Length: " + QByteArray::number(response.body.size() + response.streamBytes) +
            "\r\n\r\n";
    } else {
        bytes += "Connection: close\r\n\r\n";
    }
    bytes += response.body;
    socket->write(bytes);
    socket->flush();
    ++m_answered[path];
    emit answered(path);
    if (response.streamBytes > 0) {
        // The cut is stored as the number of bytes still remaining when it happens. With
        // streamBytes 1000 and cutAfter 300, cutAt is 700, so the cut comes after 300 bytes. A
        // negative cutAfter, or one of at least streamBytes, gives -1, meaning no cut; a valid
        // cutAt is therefore always at least 1.
        const qint64 cutAt = response.cutAfter >= 0 && response.cutAfter < response.streamBytes
                                 ? response.streamBytes - response.cutAfter
                                 : -1;
        m_streams.insert(socket,
                         Stream{path, response.streamBytes, !response.announceLength, cutAt});
        pump(socket);
    } else if (!response.announceLength) {
        // With no filler and no announced length, closing the connection is what ends the body.
        socket->disconnectFromHost();
    }
}

void FakeHttpServer::pump(QTcpSocket *socket)
{
    // A little ahead of what the client has taken, never the whole body at once.
    constexpr qint64 chunk = 64 * 1024;
    // Writing stops once the socket's queue reaches this, so at most about one chunk more is ever
    // queued.
    constexpr qint64 ahead = 256 * 1024;
    // One shared buffer of filler serves every chunk and every stream.
    static const QByteArray filler(chunk, 'x');
    auto stream = m_streams.find(socket);
    if (stream == m_streams.end())
        return;
    while (stream->remaining > 0 && socket->bytesToWrite() < ahead) {
        // Reaching cutAt closes the connection before the announced length has been sent.
        if (stream->remaining == stream->cutAt) {
            m_streams.erase(stream);
            socket->disconnectFromHost();
            return;
        }
        const qint64 size =
            qMin(chunk, stream->cutAt > 0 ? stream->remaining - stream->cutAt : stream->remaining);
        socket->write(filler.constData(), size);
        stream->remaining -= size;
        m_streamed[stream->path] += size;
    }
    // A stream whose length was announced leaves the connection open for the next request;
    // otherwise it closes.
    if (stream->remaining == 0) {
        const bool close = stream->closeAtEnd;
        m_streams.erase(stream);
        if (close)
            socket->disconnectFromHost();
    }
}
