#pragma once

#include "core/api_response.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

// Which token a request carries as its bearer.
enum class BearerToken { None, Administrator, Employee };

// How a request is dressed, beyond what the caller asked for.
struct RequestTraits
{
    bool clientHeader = true; // X-VeltraTeam-Client
    bool cookies = true;      // send the shared cookies and keep those the answer sets
    BearerToken bearer = BearerToken::None;
};

// The console's client of the service's REST interface. The process has one, held by the
// process's services (Services::instance()); tests make their own. Every answer comes back whatever
// its status; a request that gets no answer at all throws a UserError with the network's own error
// text.
//
// Nothing the service sends is trusted to stay within bounds:
// - every path is resolved against the base address, and a path that leads to another scheme,
//   host or port fails the call before anything is sent (the bearer never leaves the origin);
// - redirects are followed only within the service's origin;
// - an answer body longer than its limit (Limits::answerBytes unless the request names its
//   own) fails the call as soon as its length is known or reached, so it is never held whole;
// - a request on which no byte moved for Limits::inactivity fails;
// - a successful answer handed to a sink (RequestOptions::sink) is never held, and fails the
//   call when it ends early.
class ApiClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasAccessToken READ hasAccessToken NOTIFY accessTokenChanged)
    Q_PROPERTY(bool hasEmployeeToken READ hasEmployeeToken NOTIFY employeeTokenChanged)

public:
    static const QByteArray clientHeaderName;
    static const QByteArray clientHeaderValue;
    static const QString refreshPath;

    struct Limits
    {
        // The longest answer a JSON call accepts: far above any real answer (a page of 200
        // workstations is well under 1 MB).
        qint64 answerBytes = qint64(16) << 20;
        // A request on which no byte moved for this long fails; a transfer that keeps moving
        // is never cut.
        std::chrono::milliseconds inactivity{60000};
    };

    // Texts of the calls the client itself refuses or gives up.
    static const QString otherOriginFailure;
    static const QString redirectFailure;
    // The caller's RequestAbort ended the request.
    static const QString abortedFailure;
    // The request's sink refused a chunk (RequestOptions::sink).
    static const QString sinkFailure;
    // A streamed answer ended before its announced length.
    static const QString endedEarlyFailure;
    static QString answerTooLargeFailure(qint64 limit);
    static QString inactivityFailure(std::chrono::milliseconds limit);

    explicit ApiClient(QString baseAddress, QObject *parent = nullptr);
    ~ApiClient() override;

    QString baseAddress() const { return m_baseAddress; }
    void setBaseAddress(QString address);

    Limits limits() const { return m_limits; }
    void setLimits(Limits limits);

    // Where a path of the service (or an address it handed over) leads: resolved against the
    // base address, a path beginning with one slash under the base's own path. Nothing when
    // the result has another scheme, host or port than the base address.
    std::optional<QUrl> resolve(const QString &path) const;

    // The network access of this client; its cookie jar holds the administrator's cookies.
    QNetworkAccessManager *networkAccessManager() const { return m_network; }

    // The administrator's access token: memory only.
    QString accessToken() const { return m_accessToken; }
    bool hasAccessToken() const { return !m_accessToken.isEmpty(); }
    void setAccessToken(QString token);
    void clearAccessToken() { setAccessToken({}); }

    // The employee's access token, kept for the life of the process.
    QString employeeToken() const { return m_employeeToken; }
    bool hasEmployeeToken() const { return !m_employeeToken.isEmpty(); }
    void setEmployeeToken(QString token);
    void clearEmployeeToken() { setEmployeeToken({}); }

    // Called when a renewal fails, once per request that needed it; may be called several
    // times in a row. An empty function removes the listener.
    void setSessionExpiredListener(std::function<void()> listener);
    void clearSessionExpiredListener() { setSessionExpiredListener({}); }

    // An administrator request: client header, bearer, cookies. A 401 renews the access token
    // (one renewal for the whole process, however many requests need it) and repeats the
    // request once; when the renewal fails the session-expired listener is called and the
    // 401 answer is returned.
    [[nodiscard]] QCoro::Task<ApiResponse> apiFetch(QString path, RequestOptions options = {},
                                                    bool allowRenewal = true);

    // An employee request: client header, employee bearer, no cookies. A 401 drops the
    // employee token.
    [[nodiscard]] QCoro::Task<ApiResponse> employeeFetch(QString path, RequestOptions options = {});

    // Renews the administrator access token from the renewal cookie. True when a new token is
    // held. Concurrent callers share one renewal request and its outcome.
    [[nodiscard]] QCoro::Task<bool> refreshAccessToken();

    // A request straight to the service with the given dressing, for the calls that go around
    // apiFetch and employeeFetch (sign-in, single sign-on, employee registration…). A body
    // without a Content-Type gets application/json unless it is multipart.
    [[nodiscard]] QCoro::Task<ApiResponse> send(QString path, RequestOptions options,
                                                RequestTraits traits);

signals:
    void accessTokenChanged();
    void employeeTokenChanged();

private:
    struct Renewal;
    struct RenewalWait;

    // Throws a UserError when the path leads outside the service's origin.
    QNetworkRequest buildRequest(const QString &path, const RequestOptions &options,
                                 const RequestTraits &traits) const;
    [[nodiscard]] QCoro::Task<> runRenewal(std::shared_ptr<Renewal> renewal);
    void notifySessionExpired();

    QString m_baseAddress;
    Limits m_limits;
    QNetworkAccessManager *m_network;
    QString m_accessToken;
    QString m_employeeToken;
    std::function<void()> m_sessionExpired;
    std::shared_ptr<Renewal> m_renewal;
};
