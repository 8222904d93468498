#pragma once

#include "activity/analytics_api.h"
#include "core/services.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantList>

// The activity list of the Logs page's "Activity" tab: every workstation (the first chosen),
// a category filter, one workstation's samples 25 a page (a new workstation or category goes
// back to page 1), and the screenshot overlay of one sample. It takes no inputs: it reads the
// workstations itself when made. Loads carry a generation; an older answer is dropped.
class ActivitySamplesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // [{value, text}]: "{name} ({employee name or vmCode})" per workstation.
    Q_PROPERTY(QVariantList workstations READ workstations NOTIFY workstationsChanged)
    Q_PROPERTY(bool workstationsLoaded READ workstationsLoaded NOTIFY workstationsChanged)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // [{value, text, tone}]: "All" (value "") and the four categories.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)

    Q_PROPERTY(int page READ page NOTIFY samplesChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY samplesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY samplesChanged)
    // [{id, timeText, application, windowText, url, isLink, task, category, tone,
    //   durationText, hasScreenshot}] of the page shown.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY samplesChanged)
    // "{first}–{last} of {total}"; the pager shows only with more than one page.
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY samplesChanged)
    Q_PROPERTY(bool paged READ paged NOTIFY samplesChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY samplesChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY samplesChanged)
    // The failure of the workstations, the samples or a screenshot; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

    Q_PROPERTY(bool screenshotOpen READ screenshotOpen NOTIFY screenshotChanged)
    // "image://service/api/activity/screenshots/{ref}"; empty while closed (the picture goes).
    Q_PROPERTY(QString screenshotSource READ screenshotSource NOTIFY screenshotChanged)
    // The task label, else the application, else "Task screenshot".
    Q_PROPERTY(QString screenshotTitle READ screenshotTitle NOTIFY screenshotChanged)

public:
    explicit ActivitySamplesController(QObject *parent = nullptr);
    ~ActivitySamplesController() override;

    void setServices(Services *services) { m_services = services; }

    QVariantList workstations() const { return m_workstations; }
    bool workstationsLoaded() const { return m_workstationsLoaded; }
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QVariantList categories() const;
    QString category() const { return m_category; }
    void setCategory(const QString &category);

    int page() const { return m_page; }
    qint64 total() const { return m_total; }
    bool loading() const { return m_loading; }
    QVariantList rows() const;
    QString rangeText() const;
    bool paged() const { return m_total > analytics::samplesPageSize; }
    bool canPrevious() const { return m_page > 1 && !m_loading; }
    bool canNext() const;
    QString errorText() const { return m_error; }

    bool screenshotOpen() const { return !m_screenshotRef.isEmpty(); }
    QString screenshotSource() const;
    QString screenshotTitle() const { return m_screenshotTitle; }

    // Reads the workstations again (the first is chosen when none is).
    Q_INVOKABLE void start();
    // Loads the page shown again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // The address to open for a sample's `url`, checked again here: an absolute http or https
    // address with a host, else an empty address (nothing is opened).
    Q_INVOKABLE QUrl linkFor(const QString &url) const;

    Q_INVOKABLE void openScreenshot(int row);
    Q_INVOKABLE void closeScreenshot();
    // The overlay's picture could not be fetched: the overlay closes, the text shows.
    Q_INVOKABLE void screenshotFailed();

    // For tests to await.
    [[nodiscard]] QCoro::Task<> loadWorkstations();
    [[nodiscard]] QCoro::Task<> loadSamples();

signals:
    void workstationsChanged();
    void vmIdChanged();
    void categoryChanged();
    void samplesChanged();
    void errorTextChanged();
    void screenshotChanged();

private:
    Services *services() const;
    ApiClient *api() const;
    void setError(const QString &text);
    void goTo(int page);

    QPointer<Services> m_services;
    QVariantList m_workstations;
    bool m_workstationsLoaded = false;
    QString m_vmId;
    QString m_category;
    int m_page = 1;
    qint64 m_total = 0;
    bool m_loading = false;
    QList<analytics::Sample> m_samples;
    QString m_error;
    QString m_screenshotRef;
    QString m_screenshotTitle;
    quint64 m_workstationsGeneration = 0;
    quint64 m_samplesGeneration = 0;
    bool m_started = false;
};
