#pragma once

#include "core/services.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <optional>

#include "shell/capability_set.h"
class RetentionController;

// One kind's retention policy as the "Storage & retention" section edits it: the switch, the
// period (a preset or "Custom…" with a number and a unit) and, after a save the service
// answered with the impact of the new period, the confirmation of what would be deleted.
// The section is rebuilt from the stored policy whenever the overview loads.
class RetentionSection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by RetentionController")

    Q_PROPERTY(QString kind READ kind CONSTANT)   // "recordings" or "screenshots"
    Q_PROPERTY(QString title READ title CONSTANT) // "Recordings"
    Q_PROPERTY(QString switchLabel READ switchLabel CONSTANT)
    Q_PROPERTY(QString periodLabel READ periodLabel CONSTANT)
    Q_PROPERTY(QString storageText READ storageText NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoText NOTIFY changed)

    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // [{value, text}]: the presets' hours, then "Custom…" (value -1).
    Q_PROPERTY(QVariantList periodChoices READ periodChoices CONSTANT)
    Q_PROPERTY(int periodIndex READ periodIndex WRITE setPeriodIndex NOTIFY changed)
    Q_PROPERTY(bool custom READ custom NOTIFY changed)
    Q_PROPERTY(QString customNumber READ customNumber WRITE setCustomNumber NOTIFY changed)
    // 0 hours, 1 days.
    Q_PROPERTY(int customUnit READ customUnit WRITE setCustomUnit NOTIFY changed)
    Q_PROPERTY(bool periodValid READ periodValid NOTIFY changed)

    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

    Q_PROPERTY(bool impactShown READ impactShown NOTIFY changed)
    // "{eligibleCount} {kind}" (bold), then the rest of the sentence.
    Q_PROPERTY(QString impactCountText READ impactCountText NOTIFY changed)
    Q_PROPERTY(QString impactText READ impactText NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)

    // "success", "error" or empty.
    Q_PROPERTY(QString noticeTone READ noticeTone NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)

public:
    RetentionSection(RetentionController *owner, QString kind);

    QString kind() const { return m_kind; }
    QString title() const;
    QString switchLabel() const { return QStringLiteral("Auto delete ") + m_kind; }
    QString periodLabel() const
    {
        return QStringLiteral("Delete ") + m_kind + QStringLiteral(" after");
    }
    QString storageText() const;
    QString infoText() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QVariantList periodChoices() const;
    int periodIndex() const { return m_periodIndex; }
    void setPeriodIndex(int index);
    bool custom() const;
    QString customNumber() const { return m_customNumber; }
    void setCustomNumber(const QString &text);
    int customUnit() const { return m_customUnit; }
    void setCustomUnit(int unit);
    bool periodValid() const { return periodHours().has_value(); }
    std::optional<int> periodHours() const;

    bool canSave() const;
    bool saving() const { return m_saving; }
    bool impactShown() const { return m_impact.has_value(); }
    QString impactCountText() const;
    QString impactText() const;
    QString confirmText() const;
    QString noticeTone() const { return m_noticeTone; }
    QString noticeText() const { return m_noticeText; }

    Q_INVOKABLE void save();
    // "Keep current policy": the warning goes, nothing is stored.
    Q_INVOKABLE void keepCurrent();
    // "Save and delete {n}": the same values, confirmed.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void dismissNotice();

    // For tests to await.
    [[nodiscard]] QCoro::Task<> saveNow(bool confirmed);

    // The stored policy and figures of this kind from a loaded overview.
    void rebuild(const QJsonObject &overview);

signals:
    void changed();
    void noticeChanged();

private:
    struct Impact
    {
        qint64 count = 0;
        double bytes = 0;
        bool estimated = false;
        int hours = 0;
        bool enabled = false;
    };
    void setNotice(const QString &tone, const QString &text);
    // The controls from the stored policy; no impact warning.
    void restore();

    RetentionController *m_owner;
    QString m_kind;
    QJsonObject m_policy;
    QJsonObject m_storage;
    QJsonObject m_lastRun;
    int m_sweepMinutes = 0;
    bool m_loaded = false;
    bool m_enabled = false;
    int m_periodIndex = 0;
    QString m_customNumber;
    int m_customUnit = 0;
    bool m_saving = false;
    std::optional<Impact> m_impact;
    QString m_noticeTone;
    QString m_noticeText;
};

// The storage and retention sections (both kinds, or one) over the service's retention
// overview: loading, the right to change them (`ManageDataRetention`), the queued removals
// under them. After a save the overview loads again and every section starts from the stored
// policy; `saved()` tells a host (the media browsers' chip) to read its own figures again.
class RetentionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The signed-in administrator's capabilities (the shell's set).
    Q_PROPERTY(CapabilitySet *capabilities READ capabilities WRITE setCapabilities NOTIFY
                   capabilitiesChanged)
    // "recordings" or "screenshots" for one kind; empty for both.
    Q_PROPERTY(QString onlyKind READ onlyKind WRITE setOnlyKind NOTIFY sectionsChanged)
    // "recordings" and "screenshots", or the one kind shown.
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY sectionsChanged)
    Q_PROPERTY(RetentionSection *recordings READ recordings CONSTANT)
    Q_PROPERTY(RetentionSection *screenshots READ screenshots CONSTANT)
    Q_PROPERTY(bool canManage READ canManage NOTIFY capabilitiesChanged)
    Q_PROPERTY(QString viewOnlyText READ viewOnlyText CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY loadChanged)
    Q_PROPERTY(bool pendingFailing READ pendingFailing NOTIFY loadChanged)

public:
    explicit RetentionController(QObject *parent = nullptr);
    ~RetentionController() override;

    void setServices(Services *services) { m_services = services; }
    ApiClient *api() const;
    void setLocale(const QLocale &locale) { m_locale = locale; }
    const QLocale &locale() const { return m_locale; }

    CapabilitySet *capabilities() const { return m_capabilities; }
    void setCapabilities(CapabilitySet *set);
    QString onlyKind() const { return m_onlyKind; }
    void setOnlyKind(const QString &kind);
    QStringList kinds() const;
    RetentionSection *recordings() const { return m_recordings; }
    RetentionSection *screenshots() const { return m_screenshots; }
    RetentionSection *section(const QString &kind) const;
    bool canManage() const;
    QString viewOnlyText() const;
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    QString pendingText() const;
    bool pendingFailing() const;

    Q_INVOKABLE void reload();
    [[nodiscard]] QCoro::Task<> load();

signals:
    void capabilitiesChanged();
    void sectionsChanged();
    void loadChanged();
    // A policy was stored.
    void saved();

private:
    friend class RetentionSection;

    QPointer<Services> m_services;
    QPointer<CapabilitySet> m_capabilities;
    QLocale m_locale;
    QString m_onlyKind;
    RetentionSection *m_recordings;
    RetentionSection *m_screenshots;
    QJsonObject m_overview;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_loadError;
    quint64 m_generation = 0;
};
