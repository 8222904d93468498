#include "core/sim_context.h"

#include "core/http/api_request.h"

namespace sim {

QUrl SimContext::origin(const ApiRequest &request) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    // Keep the name the client used when it is one of ours, so cookies stay on one host.
    const QString host = QString::fromLatin1(request.header("host")).trimmed();
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    const QString name = (colon > 0 ? host.left(colon) : host).toLower();
    if (name == QLatin1String("localhost") || name == QLatin1String("127.0.0.1"))
        url.setHost(name);
    return url;
}

} // namespace sim
