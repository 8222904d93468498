#pragma once

#include "live/fleet_entry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <optional>

#include "core/api_client.h"
#include "core/api_query.h"

// The fleet list: every workstation the administrator may see, loaded in pages from the
// service and kept current by status pushes. One instance serves every page of the console.
class FleetModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fleet belongs to the live state")

    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // {message, code} of the last failed load (code null when the service gave none); null
    // after a successful load.
    Q_PROPERTY(QVariant loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(QString loadErrorMessage READ loadErrorMessage NOTIFY loadErrorChanged)
    Q_PROPERTY(QString loadErrorCode READ loadErrorCode NOTIFY loadErrorChanged)

public:
    static constexpr int pageSize = 200;

    enum Role {
        IdRole = Qt::UserRole + 1,
        EmployeeRole,
        InitialsRole,
        DeptRole,
        EmailRole,
        VmRole,
        VmIdRole,
        IpRole,
        OsRole,
        AgentRole,
        StatusRole,
        StatusLabelRole,
        StatusToneRole,
        StatusPulsesRole,
        CaptureStateRole,
        CaptureDetailRole,
        CaptureLabelRole,
        CpuRole,
        RamRole,
        NetRole,
        NetLabelRole,
        HbRole,
        LastSeenRole,
        DisplaysRole,
        EnrollmentStateRole,
        EntryRole, // the whole entry as a map
    };
    Q_ENUM(Role)

    explicit FleetModel(ApiClient *api, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_runningLoads > 0; }
    QVariant loadError() const;
    QString loadErrorMessage() const { return m_error ? m_error->message : QString(); }
    QString loadErrorCode() const
    {
        return m_error ? m_error->code.value_or(QString()) : QString();
    }

    const QList<FleetEntry> &entries() const { return m_entries; }
    // The row of a workstation, -1 when it is not in the fleet.
    Q_INVOKABLE int indexOfId(const QString &id) const { return m_rows.value(id, -1); }
    // The entry of a row as a map (empty when out of range).
    Q_INVOKABLE QVariantMap get(int row) const;

    // Starts a load (see load()) without waiting for it.
    Q_INVOKABLE void reload();
    // Loads every page (paging::readPages: it stops at an empty page, a page with nothing new,
    // and at the caps of every paged read) and replaces the list. A failure keeps the list and
    // sets loadError; an answer that arrives after clear() is dropped. Loads may overlap: each
    // replaces the list when it ends.
    [[nodiscard]] QCoro::Task<> load();

    // Applies a status push: the workstation's status and, when given, its last-seen time.
    // Answers false when the id is not in the fleet (nothing is added).
    bool applyStatusChange(const QJsonObject &change);

    // Forgets the list and the error, and drops the answers of loads still running.
    void clear();

    // Replaces the whole list (what a load does with its result).
    void setEntries(QList<FleetEntry> entries);

    // Answers once the mapping thread has nothing left to do: the pages of every load so far
    // are mapped and the lists they replaced are freed. For measurements and tests; the console
    // itself never waits for it.
    void waitForMappingThread() { m_mapping.waitForDone(); }

signals:
    void countChanged();
    void loadingChanged();
    void loadErrorChanged();
    // A load ended, successfully or not (not sent for dropped loads).
    void loadFinished(bool ok);

private:
    struct LoadError
    {
        QString message;
        std::optional<QString> code;
    };

    // A load's result: the entries and the row of each id.
    struct Loaded
    {
        QList<FleetEntry> entries;
        QHash<QString, int> rows;
    };

    [[nodiscard]] QCoro::Task<Loaded> fetchAll();
    [[nodiscard]] static QCoro::Task<PageAnswer> fetchPage(QPointer<ApiClient> api, int page,
                                                           int size);
    void replaceEntries(QList<FleetEntry> entries, QHash<QString, int> rows);
    void setError(std::optional<LoadError> error);
    void loadEnded();

    QPointer<ApiClient> m_api;
    QList<FleetEntry> m_entries;
    QHash<QString, int> m_rows;
    std::optional<LoadError> m_error;
    int m_runningLoads = 0;
    quint64 m_generation = 0; // bumped by clear(): loads of an older one give up
    // One thread that maps the pages of loads into entries, in the order they arrive, and
    // frees the lists that loads replaced. Declared last: its end waits for that work, which
    // touches nothing else of the model.
    QThreadPool m_mapping;
};
