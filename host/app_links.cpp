/*
 * Turns an outside link into the window address it may open, and refuses everything but one
 * accepted form. appLinkAddress checks the whole link first, then its authority, path and query,
 * and last the reset token through checkToken. checkToken percent-decodes the token only to
 * inspect its bytes; the returned address keeps the token as it came. isAppLinkAddress and
 * linkAddressFrom both go through appLinkAddress, and addressForLog hides query values before
 * anything is logged. registerWithSystem asks the platform to register the scheme and runs the
 * desktop tools it returns as child processes.
 */
#include "host/app_links.h"

#include "host/app_config.h"
#include "host/host_log.h"
#include "host/platform/platform.h"

#include <QProcess>
#include <QStandardPaths>

namespace applinks {

namespace {

const QString linkHost = QStringLiteral("app");
const QString employeePath = QStringLiteral("/employee");
const QString resetKey = QStringLiteral("reset");
const QString viewKey = QStringLiteral("view");

// Fills `why` only when the caller asked for a reason and always answers nullopt, so each refusal
// is a single return statement.
std::optional<QString> refuse(QString *why, const char *reason)
{
    if (why)
        *why = QString::fromLatin1(reason);
    return std::nullopt;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The characters a query may hold as they are (RFC 3986: unreserved, sub-delimiters, ":",
// "@", "/", "?"); anything else must come percent-encoded, or a reader of the address would
// encode it and so change the token.
bool isQueryCharacter(QChar c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"-._~!$&'()*+,;=:@/?").contains(c);
}

enum class TokenCheck { Valid, BadCharacter, BadEncoding, ControlCharacter };

// Walks the encoded token once and rebuilds the bytes it stands for: "%41" adds the byte 0x41 and
// skips two characters, while a permitted literal character adds itself. A "%" without two hex
// digits after it, as in a token ending in "%4", is BadEncoding. The decoded bytes are then
// checked for C0 controls and DEL, so "%0A" is refused just as a raw newline would be.
TokenCheck checkToken(QStringView token)
{
    QByteArray decoded;
    decoded.reserve(token.size());
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar c = token.at(i);
        if (c == u'%') {
            if (i + 2 >= token.size())
                return TokenCheck::BadEncoding;
            if (!isHexDigit(token.at(i + 1)) || !isHexDigit(token.at(i + 2)))
                return TokenCheck::BadEncoding;
            // Both hex digits were checked above, so the conversion cannot fail and yields a value
            // from 0 to 255.
            decoded += char(token.mid(i + 1, 2).toString().toUInt(nullptr, 16));
            i += 2;
            continue;
        }
        if (!isQueryCharacter(c))
            return TokenCheck::BadCharacter;
        // isQueryCharacter let only ASCII through, so the code unit fits in one byte unchanged.
        decoded += char(c.unicode());
    }
    for (const char byte : decoded) {
        const auto u = static_cast<unsigned char>(byte);
        if (u < 0x20 || u == 0x7f)
            return TokenCheck::ControlCharacter;
    }
    // What the window reads back must be the same bytes: the token must decode as UTF-8.
    if (QString::fromUtf8(decoded).toUtf8() != decoded)
        return TokenCheck::BadEncoding;
    return TokenCheck::Valid;
}

} // namespace

std::optional<QString> appLinkAddress(const QString &link, QString *why)
{
    // The length and character checks run before any parsing, so every later step works on
    // printable ASCII without spaces, at most maxLinkLength characters long.
    if (link.size() > maxLinkLength)
        return refuse(why, "the link is too long");
    for (const QChar c : link) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return refuse(why, "the link holds spaces, control or non-ASCII characters");
    }
    const QString prefix = scheme + QStringLiteral("://");
    if (!link.startsWith(prefix, Qt::CaseInsensitive))
        return refuse(why, "not an address of the program");
    if (link.contains(u'#'))
        return refuse(why, "the link has a fragment");

    const QStringView rest = QStringView(link).mid(prefix.size());
    qsizetype authorityEnd = 0;
    while (authorityEnd < rest.size() && rest.at(authorityEnd) != u'/' &&
           rest.at(authorityEnd) != u'?')
        ++authorityEnd;
    const QStringView authority = rest.left(authorityEnd);
    if (authority.contains(u'@'))
        return refuse(why, "the link carries user information");
    if (authority.contains(u':'))
        return refuse(why, "the link names a port");
    if (authority.compare(linkHost, Qt::CaseInsensitive) != 0)
        return refuse(why, "the link names another host");

    const QStringView target = rest.mid(authorityEnd);
    const qsizetype queryStart = target.indexOf(u'?');
    QStringView path = queryStart < 0 ? target : target.left(queryStart);
    // Trailing slashes are dropped, but never below the length of "/employee", so "/employee//"
    // becomes "/employee". The comparison below stays case-sensitive.
    while (path.endsWith(u'/') && path.size() > employeePath.size())
        path.chop(1);
    if (path != employeePath)
        return refuse(why, "the link opens another page than the employee workspace");
    if (queryStart < 0)
        return refuse(why, "the link has no reset token");

    const QStringView query = target.mid(queryStart + 1);
    // Every "&"-separated item must have the key "reset", so an empty item from "reset=x&" or a
    // second "reset" is refused. An item without "=" counts as an empty token.
    const QList<QStringView> items = query.split(u'&');
    std::optional<QStringView> token;
    for (const QStringView item : items) {
        const qsizetype eq = item.indexOf(u'=');
        const QStringView key = eq < 0 ? item : item.left(eq);
        if (key == viewKey)
            return refuse(why, "the link asks for another root");
        if (key != resetKey)
            return refuse(why, "the link's query holds more than a reset token");
        if (token)
            return refuse(why, "the link has more than one reset token");
        token = eq < 0 ? QStringView() : item.mid(eq + 1);
    }
    if (!token || token->isEmpty())
        return refuse(why, "the link's reset token is empty");
    if (token->size() > maxTokenLength)
        return refuse(why, "the link's reset token is too long");
    switch (checkToken(*token)) {
    case TokenCheck::Valid:
        break;
    case TokenCheck::BadCharacter:
        return refuse(why, "the link's reset token holds characters an address cannot");
    case TokenCheck::BadEncoding:
        return refuse(why, "the link's reset token is not encoded properly");
    case TokenCheck::ControlCharacter:
        return refuse(why, "the link's reset token holds control characters");
    }
    // The address is rebuilt from the fixed path and key, with the token exactly as it appeared in
    // the link, percent-encoding included. Trailing slashes and the letter case of the link are
    // not carried over.
    return employeePath + QLatin1Char('?') + resetKey + QLatin1Char('=') + token->toString();
}

bool isAppLinkAddress(const QString &address)
{
    if (!address.startsWith(u'/'))
        return false;
    // Rebuilds a link on the fixed host and accepts the address only if parsing gives back the
    // very same text, so only the canonical form passes. "/employee?reset=x" passes;
    // "/employee/?reset=x" does not, because it parses to "/employee?reset=x".
    return appLinkAddress(scheme + QStringLiteral("://") + linkHost + address) == address;
}

bool isLinkArgument(const QString &argument)
{
    // Only the "veltrateam:" prefix is tested, without regard to case; the full checks are left to
    // appLinkAddress.
    return argument.startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

std::optional<QString> linkAddressFrom(const QStringList &arguments)
{
    // Starts at index 1 to skip the program path. Only the first argument that looks like a link
    // is parsed, and a refused one ends the search with nullopt rather than trying later
    // arguments.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!isLinkArgument(arguments.at(i)))
            continue;
        QString why;
        std::optional<QString> address = appLinkAddress(arguments.at(i), &why);
        if (!address)
            qCWarning(lcHost).noquote() << "refused the link on the command line:" << why;
        return address;
    }
    return std::nullopt;
}

QString addressForLog(const QString &address)
{
    // Without a query the address has nothing to hide and is returned whole.
    const qsizetype queryStart = address.indexOf(u'?');
    if (queryStart < 0)
        return address;
    QStringList items;
    // Each value is replaced by its character count, so "/employee?reset=abc" becomes
    // "/employee?reset=(3 characters)". An item with no "=" has no value and is kept as it is.
    for (const QStringView item : QStringView(address).mid(queryStart + 1).split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            items += item.toString();
        else
            items += QStringLiteral("%1=(%2 characters)")
                         .arg(item.left(eq).toString())
                         .arg(item.size() - eq - 1);
    }
    return address.left(queryStart) + QLatin1Char('?') + items.join(u'&');
}

void registerWithSystem(const QString &executable, QObject *owner)
{
    // Any non-empty value other than "0" turns registration off; an unset or empty variable, or
    // "0", leaves it on.
    const QString off = qEnvironmentVariable("VELTRATEAM_NO_SCHEME_REGISTRATION");
    if (!off.isEmpty() && off != QLatin1String("0")) {
        qCDebug(lcHost) << "registration for links skipped";
        return;
    }
    std::vector<platform::SystemTool> tools;
    try {
        tools = platform::registerUrlScheme(scheme, AppConfig::productName, executable);
    } catch (const platform::SystemError &error) {
        qCWarning(lcHost).noquote()
            << "could not register the program for its links:" << error.text();
        return;
    }
    // Each tool is looked up on the search path first. A missing tool is only noted, so the
    // remaining tools still run.
    for (const platform::SystemTool &tool : tools) {
        const QString program = QStandardPaths::findExecutable(tool.program);
        if (program.isEmpty()) {
            qCDebug(lcHost).noquote() << tool.program << "is not installed; skipped";
            continue;
        }
        auto *process = new QProcess(owner);
        process->setProgram(program);
        process->setArguments(tool.arguments);
        // Standard output is discarded while standard error stays readable, so the failure handler
        // can log what the tool said.
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(
            process, &QProcess::finished, process,
            [process, name = tool.program](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0)
                    qCWarning(lcHost).noquote()
                        << name << "failed while registering for links:"
                        << QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                // The process deletes itself once it has finished, whether or not it succeeded,
                // after its error output was read above.
                process->deleteLater();
            });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, name = tool.program](QProcess::ProcessError error) {
                             // Only a failure to start is handled here. Such a process never emits
                             // finished, and without this it would be left until its owner is
                             // destroyed.
                             if (error != QProcess::FailedToStart)
                                 return;
                             qCWarning(lcHost).noquote() << name << "could not start";
                             process->deleteLater();
                         });
        process->start();
    }
}

} // namespace applinks
