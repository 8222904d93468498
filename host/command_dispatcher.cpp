/*
 * Maps a command name and its arguments to one archive, device-name or autostart operation and
 * wraps the answer in a CommandOutcome. JSON arguments are read through requireArg.
 * archive_write_file instead takes raw bytes as its payload and its path from the x-archive-path
 * header, which decodeArchivePath decodes. Every ArgumentError, ArchiveError and platform
 * SystemError from a command becomes a failure carrying its text, and a name no branch matches
 * fails as not found.
 */
#include "host/command_dispatcher.h"

#include "host/archive_store.h"
#include "host/platform/platform.h"

#include <QStringDecoder>

namespace {

// A call whose arguments do not fit the command never reaches it.
class ArgumentError : public std::runtime_error
{
public:
    explicit ArgumentError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// A raw-bytes payload reads as an empty object, so key lookups on it find nothing instead of
// throwing.
const QJsonObject &jsonArgs(const CommandRequest &request)
{
    static const QJsonObject empty;
    if (const auto *args = std::get_if<QJsonObject>(&request.payload))
        return *args;
    return empty;
}

QJsonValue requireArg(const CommandRequest &request, const QString &key, QJsonValue::Type type,
                      const char *typeName)
{
    const QJsonObject &args = jsonArgs(request);
    // A byte payload and an absent key both give "missing key". A key that is present but of
    // another type gives "expected ..." with the given type name.
    if (!std::holds_alternative<QJsonObject>(request.payload) || !args.contains(key))
        throw ArgumentError(QStringLiteral("invalid args `%1` for command `%2`: missing key")
                                .arg(key, request.command));
    const QJsonValue value = args.value(key);
    if (value.type() != type)
        throw ArgumentError(QStringLiteral("invalid args `%1` for command `%2`: expected %3")
                                .arg(key, request.command, QLatin1String(typeName)));
    return value;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a non-hex character, so the caller can keep the "%" as a literal character.
    return -1;
}

QJsonValue optionalString(const std::optional<QString> &s)
{
    // An absent value goes out as JSON null.
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

} // namespace

CommandDispatcher::CommandDispatcher(ArchiveStore &store, platform::Autostart &autostart,
                                     DeviceNameSource deviceName)
    : m_store(store)
    , m_autostart(autostart)
    , m_deviceName(std::move(deviceName))
{}

const QStringList &CommandDispatcher::commandNames()
{
    static const QStringList names = {
        QStringLiteral("archive_get_folder"),    QStringLiteral("archive_set_folder"),
        QStringLiteral("archive_choose_folder"), QStringLiteral("archive_clear_folder"),
        QStringLiteral("archive_free_space"),    QStringLiteral("archive_write_file"),
        QStringLiteral("device_name"),           QStringLiteral("autostart_get"),
        QStringLiteral("autostart_set")};
    return names;
}

// Both alternatives are QString, so the index tells them apart: index 0 holds the decoded path,
// index 1 the error text.
std::variant<QString, QString>
CommandDispatcher::decodeArchivePath(const std::optional<QByteArray> &raw)
{
    using Result = std::variant<QString, QString>;
    const QString missing = QStringLiteral("missing x-archive-path header");
    if (!raw)
        return Result(std::in_place_index<1>, missing);
    // A header with any byte outside tab and printable ASCII is reported the same as a missing
    // one.
    for (char c : *raw) {
        const auto b = static_cast<unsigned char>(c);
        if (!(b == '\t' || (b >= 0x20 && b < 0x7f)))
            return Result(std::in_place_index<1>, missing);
    }
    QByteArray bytes;
    bytes.reserve(raw->size());
    for (qsizetype i = 0; i < raw->size(); ++i) {
        const char c = raw->at(i);
        // Decoding is lenient. "%2F" becomes "/", so "a%2Fb" later splits into two segments, while
        // "%zz" or a "%" with fewer than two characters after it stays as it is.
        if (c == '%' && i + 2 < raw->size()) {
            const int hi = hexValue(raw->at(i + 1));
            const int lo = hexValue(raw->at(i + 2));
            if (hi >= 0 && lo >= 0) {
                bytes.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.append(c);
    }
    // Stateless decoding flags malformed UTF-8 left after percent-decoding, such as a lone "%C3",
    // instead of silently replacing it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder.decode(bytes);
    if (decoder.hasError())
        return Result(std::in_place_index<1>, QStringLiteral("invalid utf-8 in x-archive-path"));
    return Result(std::in_place_index<0>, path);
}

CommandOutcome CommandDispatcher::dispatch(const CommandRequest &request)
{
    const QString &name = request.command;
    try {
        if (name == QLatin1String("archive_get_folder"))
            return CommandOutcome::success(optionalString(m_store.folder()));

        if (name == QLatin1String("archive_set_folder")) {
            const QString folder =
                requireArg(request, QStringLiteral("folder"), QJsonValue::String, "a string")
                    .toString();
            return CommandOutcome::success(m_store.setFolder(folder));
        }

        if (name == QLatin1String("archive_clear_folder")) {
            m_store.clearFolder();
            return CommandOutcome::success(QJsonValue::Null);
        }

        // The byte count goes out as a JSON number, which is a double.
        if (name == QLatin1String("archive_free_space"))
            return CommandOutcome::success(double(m_store.freeSpace()));

        if (name == QLatin1String("archive_write_file")) {
            const auto *body = std::get_if<QByteArray>(&request.payload);
            // The write command only takes raw bytes, so a call with JSON arguments is refused
            // before the header is read.
            if (!body)
                return CommandOutcome::failure(QStringLiteral("expected raw bytes"));
            const auto header = request.headers.constFind("x-archive-path");
            const auto path = decodeArchivePath(header == request.headers.constEnd()
                                                    ? std::nullopt
                                                    : std::optional<QByteArray>(*header));
            if (path.index() == 1)
                return CommandOutcome::failure(std::get<1>(path));
            const ArchiveWriteResult r = m_store.writeFile(*body, std::get<0>(path));
            QJsonObject result;
            result.insert(QStringLiteral("size"), double(r.size));
            result.insert(QStringLiteral("sha256"), r.sha256);
            result.insert(QStringLiteral("path"), r.path);
            return CommandOutcome::success(result);
        }

        if (name == QLatin1String("device_name")) {
            // An unset source, nullopt and an empty name all fall back to "this computer".
            const std::optional<QString> device = m_deviceName ? m_deviceName() : std::nullopt;
            return CommandOutcome::success(
                device && !device->isEmpty() ? *device : QStringLiteral("this computer"));
        }

        if (name == QLatin1String("autostart_get"))
            return CommandOutcome::success(m_autostart.isEnabled());

        if (name == QLatin1String("autostart_set")) {
            const bool enabled =
                requireArg(request, QStringLiteral("enabled"), QJsonValue::Bool, "a boolean")
                    .toBool();
            m_autostart.setEnabled(enabled);
            // Answers the state read back after the change rather than the requested value.
            return CommandOutcome::success(m_autostart.isEnabled());
        }
    } catch (const ArgumentError &e) {
        return CommandOutcome::failure(e.text());
    } catch (const ArchiveError &e) {
        return CommandOutcome::failure(e.text());
    } catch (const platform::SystemError &e) {
        return CommandOutcome::failure(e.text());
    }

    // Reached only when no branch above matched the name.
    return CommandOutcome::failure(QStringLiteral("command %1 not found").arg(name));
}
