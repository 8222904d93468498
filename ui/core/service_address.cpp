/*
 * Holds the process's service address in one function-local static, seeded once from the compiled
 * default after normalizing. set() replaces it only with text that normalized() accepts.
 * applyOverrides() takes the environment variable first, lets each later --service argument
 * replace it, and then makes a single set().
 */
#include "core/service_address.h"

#include <QUrl>
#include <QtGlobal>

#ifndef VELTRATEAM_DEFAULT_SERVICE_URL
#error "VELTRATEAM_DEFAULT_SERVICE_URL must be defined by the build"
#endif

namespace ServiceAddress {

namespace {

QString &stored()
{
    // An unusable compiled default leaves the address empty rather than stopping start-up.
    static QString address = normalized(compiledDefault()).value_or(QString());
    return address;
}

} // namespace

QString compiledDefault()
{
    return QStringLiteral(VELTRATEAM_DEFAULT_SERVICE_URL);
}

QString current()
{
    return stored();
}

std::optional<QString> normalized(const QString &address)
{
    QString text = address.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return text;
}

bool set(const QString &address)
{
    const std::optional<QString> value = normalized(address);
    if (!value)
        return false;
    stored() = *value;
    return true;
}

bool applyOverrides(const QStringList &arguments)
{
    std::optional<QString> chosen;
    QString source;
    const QString fromEnvironment = qEnvironmentVariable("VELTRATEAM_SERVICE_URL");
    if (!fromEnvironment.trimmed().isEmpty()) {
        chosen = fromEnvironment;
        source = QStringLiteral("VELTRATEAM_SERVICE_URL");
    }

    const QString option = QStringLiteral("--service");
    // Starts at 1 to skip the program name; the last --service wins, in either the "--service URL"
    // or "--service=URL" form, so the command line beats the environment.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == option) {
            if (i + 1 >= arguments.size()) {
                qCritical("--service needs a service address, for example --service "
                          "https://veltrateam.example.com");
                return false;
            }
            chosen = arguments.at(++i);
            source = option;
        } else if (argument.startsWith(option + QLatin1Char('='))) {
            chosen = argument.mid(option.size() + 1);
            source = option;
        }
    }

    // Neither source gave an address: the one in force stays and start-up goes on.
    if (!chosen)
        return true;
    if (!set(*chosen)) {
        qCritical("%s: \"%s\" is not an http or https service address", qPrintable(source),
                  qPrintable(*chosen));
        return false;
    }
    return true;
}

bool isEncrypted(const QString &address)
{
    // Looks only at the text's prefix, case-insensitively, without parsing it.
    return address.startsWith(QLatin1String("https"), Qt::CaseInsensitive);
}

} // namespace ServiceAddress
