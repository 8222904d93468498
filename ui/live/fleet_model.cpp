#include "live/fleet_model.h"

#include "core/api_client.h"
#include "core/api_query.h"
#include "core/paged_reader.h"
#include "core/tasks.h"
#include "live/live_log.h"

#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <memory>

namespace {

const QString loadFailure = QStringLiteral("Failed to load virtual machines.");

// The entries of one load, made from its pages on the mapping thread in the order the pages
// arrived. Only that thread touches it until the load takes the result.
struct EntryBuild
{
    QList<FleetEntry> entries;
    QHash<QString, int> rows;
    fleet::TextPool texts;

    void add(const QJsonArray &records)
    {
        for (const QJsonValue &record : records) {
            entries.append(FleetEntry::fromRecord(record.toObject(), &texts));
            rows.insert(entries.constLast().id, int(entries.size() - 1)); // the last row wins
        }
    }
};

} // namespace

FleetModel::FleetModel(ApiClient *api, QObject *parent)
    : QAbstractListModel(parent)
    , m_api(api)
{
    m_mapping.setMaxThreadCount(1);
    m_mapping.setObjectName(QStringLiteral("veltrateam-fleet"));
}

int FleetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FleetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FleetEntry &e = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return e.id;
    case EmployeeRole:
        return e.employee;
    case InitialsRole:
        return e.initials;
    case DeptRole:
        return e.dept;
    case EmailRole:
        return e.email;
    case VmRole:
    case Qt::DisplayRole:
        return e.vm;
    case VmIdRole:
        return e.vmId;
    case IpRole:
        return e.ip;
    case OsRole:
        return e.os;
    case AgentRole:
        return e.agent;
    case StatusRole:
        return e.status;
    case StatusLabelRole:
        return fleet::statusLabel(e.status);
    case StatusToneRole:
        return fleet::statusTone(e.status);
    case StatusPulsesRole:
        return fleet::statusPulses(e.status);
    case CaptureStateRole:
        return e.captureState ? QVariant(*e.captureState) : QVariant();
    case CaptureDetailRole:
        return e.captureDetail ? QVariant(*e.captureDetail) : QVariant();
    case CaptureLabelRole:
        return fleet::captureStateLabel(e.captureState.value_or(QString()));
    case CpuRole:
        return e.cpu ? QVariant(*e.cpu) : QVariant();
    case RamRole:
        return e.ram ? QVariant(*e.ram) : QVariant();
    case NetRole:
        return QVariant();
    case NetLabelRole:
    case HbRole:
        return QStringLiteral("—");
    case LastSeenRole:
        return e.lastSeen();
    case DisplaysRole:
        return e.displayList();
    case EnrollmentStateRole:
        return e.enrollmentState;
    case EntryRole:
        return e.toVariantMap();
    default:
        return {};
    }
}

QHash<int, QByteArray> FleetModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {EmployeeRole, "employee"},
        {InitialsRole, "initials"},
        {DeptRole, "dept"},
        {EmailRole, "email"},
        {VmRole, "vm"},
        {VmIdRole, "vmId"},
        {IpRole, "ip"},
        {OsRole, "os"},
        {AgentRole, "agent"},
        {StatusRole, "status"},
        {StatusLabelRole, "statusLabel"},
        {StatusToneRole, "statusTone"},
        {StatusPulsesRole, "statusPulses"},
        {CaptureStateRole, "captureState"},
        {CaptureDetailRole, "captureDetail"},
        {CaptureLabelRole, "captureLabel"},
        {CpuRole, "cpu"},
        {RamRole, "ram"},
        {NetRole, "net"},
        {NetLabelRole, "netLabel"},
        {HbRole, "hb"},
        {LastSeenRole, "lastSeen"},
        {DisplaysRole, "displays"},
        {EnrollmentStateRole, "enrollmentState"},
        {EntryRole, "entry"},
    };
}

QVariant FleetModel::loadError() const
{
    if (!m_error)
        return {};
    return QVariantMap{
        {QStringLiteral("message"), m_error->message},
        {QStringLiteral("code"), m_error->code ? QVariant(*m_error->code) : QVariant()}};
}

QVariantMap FleetModel::get(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    return m_entries.at(row).toVariantMap();
}

void FleetModel::reload()
{
    tasks::start(this, load(), lcLive(), "load the fleet");
}

QCoro::Task<> FleetModel::load()
{
    const tasks::Guard guard(this, m_generation);
    if (m_runningLoads++ == 0)
        emit loadingChanged();

    Loaded loaded;
    std::optional<LoadError> failure;
    try {
        loaded = co_await fetchAll();
    } catch (const ApiError &error) {
        failure = LoadError{error.message(), error.code()};
    } catch (const UserError &error) {
        failure = LoadError{error.message(), std::nullopt};
    }
    if (!guard)
        co_return; // clear() already reset the loading count
    if (failure) {
        setError(std::move(failure));
    } else {
        replaceEntries(std::move(loaded.entries), std::move(loaded.rows));
        setError(std::nullopt);
    }
    loadEnded();
    emit loadFinished(!m_error);
}

QCoro::Task<FleetModel::Loaded> FleetModel::fetchAll()
{
    // The UI thread only reads each page; the mapping thread turns its records into entries
    // (and indexes their ids) while the next page is on its way. Mapping takes most of a
    // page's time on the client (local time texts, shared texts, display records), and only
    // a page or two of parsed records wait for it at a time. The paged reader bounds the read.
    const QPointer<FleetModel> self(this); // the mapping thread ends with the model
    const auto build = std::make_shared<EntryBuild>();
    QThreadPool *mapping = &m_mapping;
    paging::PageSink take = [self, build, mapping](const QJsonArray &items) {
        if (self)
            mapping->start([build, items] { build->add(items); });
    };
    PageFetcher fetch = [api = m_api](int page, int size) { return fetchPage(api, page, size); };
    QCoro::Task<> reading = paging::readPages(std::move(fetch), pageSize, std::move(take));
    co_await std::move(reading);
    if (!self)
        co_return Loaded{};
    // Named rather than a temporary of the co_await expression: g++ 12 destroys such
    // temporaries twice.
    QFuture<Loaded> built = QtConcurrent::run(mapping, [build] {
        build->entries.squeeze();
        build->texts = {}; // the entries hold what they share
        return Loaded{std::move(build->entries), std::move(build->rows)};
    });
    co_await qCoro(built).waitForFinished();
    co_return built.takeResult();
}

QCoro::Task<PageAnswer> FleetModel::fetchPage(QPointer<ApiClient> api, int page, int size)
{
    if (!api)
        throw UserError(loadFailure);
    const QString path =
        QStringLiteral("/api/vms") +
        buildQuery({{QStringLiteral("page"), page}, {QStringLiteral("pageSize"), size}});
    const ApiResponse response = co_await api->apiFetch(path);
    requireSuccessOrApiError(response, loadFailure);
    co_return PageAnswer::fromJson(jsonObject(response, loadFailure));
}

bool FleetModel::applyStatusChange(const QJsonObject &change)
{
    const int row = indexOfId(change.value(QLatin1String("id")).toString());
    if (row < 0)
        return false;
    FleetEntry &e = m_entries[row];
    QList<int> roles;
    const QString status =
        fleet::statusFromService(change.value(QLatin1String("status")).toString());
    if (status != e.status) {
        e.status = status;
        roles << StatusRole << StatusLabelRole << StatusToneRole << StatusPulsesRole;
    }
    const QJsonValue seen = change.value(QLatin1String("lastSeenUtc"));
    if (seen.isString()) {
        const QDateTime utc = QDateTime::fromString(seen.toString(), Qt::ISODateWithMs);
        if (utc != e.lastSeenUtc) {
            e.lastSeenUtc = utc;
            roles << LastSeenRole;
        }
    }
    if (!roles.isEmpty()) {
        roles << EntryRole;
        const QModelIndex at = index(row);
        emit dataChanged(at, at, roles);
    }
    return true;
}

void FleetModel::clear()
{
    ++m_generation;
    setEntries({});
    setError(std::nullopt);
    if (m_runningLoads > 0) {
        m_runningLoads = 0;
        emit loadingChanged();
    }
}

void FleetModel::setEntries(QList<FleetEntry> entries)
{
    QHash<QString, int> rows;
    rows.reserve(entries.size());
    for (int row = 0; row < entries.size(); ++row)
        rows.insert(entries.at(row).id, row);
    replaceEntries(std::move(entries), std::move(rows));
}

void FleetModel::replaceEntries(QList<FleetEntry> entries, QHash<QString, int> rows)
{
    const qsizetype before = m_entries.size();
    beginResetModel();
    m_entries.swap(entries);
    m_rows.swap(rows);
    endResetModel();
    if (before != m_entries.size())
        emit countChanged();
    // Freeing ten thousand entries (and their index) holds a thread for longer than a frame:
    // the replaced list is freed on the mapping thread. Its texts are its own (each load shares
    // texts through a pool of its own), so nothing of it is freed under the new list.
    if (!entries.isEmpty() || !rows.isEmpty()) {
        m_mapping.start([old = std::move(entries), oldRows = std::move(rows)]() mutable {
            old = {};
            oldRows = {};
        });
    }
}

void FleetModel::setError(std::optional<LoadError> error)
{
    const bool had = m_error.has_value();
    const bool changed =
        had != error.has_value() ||
        (had && (m_error->message != error->message || m_error->code != error->code));
    m_error = std::move(error);
    if (changed)
        emit loadErrorChanged();
}

void FleetModel::loadEnded()
{
    if (m_runningLoads > 0 && --m_runningLoads == 0)
        emit loadingChanged();
}
