#pragma once

#include <QObject>

#include <atomic>

// A switch that ends a request still under way, kept by whoever may stop wanting its answer (a
// picture whose tile scrolled away). `abort()` may be called from any thread, once or more;
// the client ends the reply on its own thread and the call throws a UserError with
// ApiClient::abortedFailure. A request started with a switch already thrown is not sent.
//
//     auto abort = std::make_shared<RequestAbort>();
//     RequestOptions options;
//     options.abort = abort;
//     co_await api->apiFetch(path, options); // elsewhere: abort->abort();
class RequestAbort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void abort()
    {
        if (!m_aborted.exchange(true))
            emit aborted();
    }
    bool isAborted() const { return m_aborted; }

signals:
    void aborted();

private:
    std::atomic_bool m_aborted = false;
};
