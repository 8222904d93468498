#include "fleet_model.h"

#include "api_client.h"
#include "api_query.h"
#include "paged_reader.h"

#include <QJsonArray>

namespace {

const QString loadFailure = QStringLiteral("Failed to load virtual machines.");

} // namespace

FleetModel::FleetModel(ApiClient *api, QObject *parent)
    : QAbstractListModel(parent)
    , m_api(api)
{}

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
        return e.lastSeen;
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
    load();
}

QCoro::Task<> FleetModel::load()
{
    const QPointer<FleetModel> self(this);
    const quint64 generation = m_generation;
    if (m_runningLoads++ == 0)
        emit loadingChanged();

    QList<FleetEntry> entries;
    std::optional<LoadError> failure;
    try {
        entries = co_await fetchAll();
    } catch (const ApiError &error) {
        failure = LoadError{error.message(), error.code()};
    } catch (const UserError &error) {
        failure = LoadError{error.message(), std::nullopt};
    }
    if (!self || generation != m_generation)
        co_return; // clear() already reset the loading count
    if (failure) {
        setError(std::move(failure));
    } else {
        setEntries(std::move(entries));
        setError(std::nullopt);
    }
    loadEnded();
    emit loadFinished(!m_error);
}

QCoro::Task<QList<FleetEntry>> FleetModel::fetchAll()
{
    // Each page is mapped as it arrives, so that only one page's parsed records live at a time:
    // holding every page's records until the end would leave their memory scattered between
    // the entries, and map them all in one long stretch of the UI thread.
    QList<FleetEntry> entries;
    fleet::TextPool texts;
    paging::PageSink take = [&entries, &texts](const QJsonArray &items) {
        for (const QJsonValue &record : items)
            entries.append(FleetEntry::fromRecord(record.toObject(), &texts));
    };
    PageFetcher fetch = [api = m_api](int page, int size) { return fetchPage(api, page, size); };
    QCoro::Task<> reading = paging::readPages(std::move(fetch), pageSize, std::move(take));
    co_await std::move(reading);
    entries.squeeze();
    co_return entries;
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
            e.lastSeen = fleet::lastSeenText(utc);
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
    const int before = int(m_entries.size());
    beginResetModel();
    m_entries = std::move(entries);
    m_rows.clear();
    m_rows.reserve(m_entries.size());
    for (int row = 0; row < m_entries.size(); ++row)
        m_rows.insert(m_entries.at(row).id, row);
    endResetModel();
    if (before != m_entries.size())
        emit countChanged();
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
