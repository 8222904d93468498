#pragma once

#include "media/media_panel.h"
#include "media/screenshot_rules.h"
#include "shell/design/date_rules.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>

#include <functional>
#include <optional>

class ScreenshotsPanel;

// The grid of the loaded page as rows of tiles: each local day's screenshots cut into rows of
// `columns` tiles, the days in the order they first appear in the page. A list view shows only
// the rows in sight and sticks each day's header over its rows (its section is the row's `day`).
// The rows change only when the page or the number of columns does; selection marks are read
// by the tiles from the panel.
class ScreenshotRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rows of a screenshots panel")

public:
    enum Role {
        DayRole = Qt::UserRole + 1, // ISO day, the section of the row
        ShotsRole,                  // the row's tiles: [{shotId, index, picture, caption, …}]
    };

    explicit ScreenshotRows(ScreenshotsPanel *panel);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int columns() const { return m_columns; }
    void setColumns(int columns);
    void setSections(const QList<screenshot_rules::DaySection> &sections);

private:
    struct Row
    {
        QString day;
        QVariantList shots;
    };
    void rebuild();

    ScreenshotsPanel *m_panel;
    QList<screenshot_rules::DaySection> m_sections;
    int m_columns = 1;
    QList<Row> m_rows;
};

// One workstation's screenshots: a page of 100 grouped by local day, with the day counts, a
// date range, the viewer that steps through the whole result, and deletions one at a time, by
// selection, by day, by range and all at once.
//
// The page and the day counts load together under one generation: the newest load's answers
// are the ones shown, and either failing shows that failure. Refresh, every deletion and
// "Save & Clear" load again (and the retention overview with them).
class ScreenshotsPanel : public MediaPanel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ScreenshotRows *rows READ rows CONSTANT)
    // Tiles per row, set by the view from its width.
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    // The From/To filter; a change of its active bounds goes back to page 1 and loads.
    Q_PROPERTY(DateRange *range READ range CONSTANT)
    Q_PROPERTY(bool rangeActive READ rangeActive NOTIFY rangeChanged)
    // "TASK SCREENSHOTS · 1,234".
    Q_PROPERTY(QString titleText READ titleText NOTIFY loadChanged)
    // The sum of the day counts: "Delete all for employee" is offered above 0.
    Q_PROPERTY(double daysTotal READ daysTotal NOTIFY loadChanged)
    // Per ISO day of the page: {label, countText, selectState, shotIds}.
    Q_PROPERTY(QVariantMap days READ days NOTIFY daysChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY loadChanged)

    Q_PROPERTY(bool viewerOpen READ viewerOpen NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerId READ viewerId NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerCaption READ viewerCaption NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerTimeText READ viewerTimeText NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerWindowTitle READ viewerWindowTitle NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerPositionText READ viewerPositionText NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerUrl READ viewerUrl NOTIFY viewerChanged)
    // The picture's `image://service/…` address, empty when there is no reference.
    Q_PROPERTY(QString viewerPicture READ viewerPicture NOTIFY viewerChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY viewerChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY viewerChanged)

public:
    using Screenshot = media_browser::Screenshot;
    using Clock = std::function<QDateTime()>;

    explicit ScreenshotsPanel(QObject *parent = nullptr);
    ~ScreenshotsPanel() override;

    // The local time now, for the days call's offset (tests give their own).
    void setClock(Clock now) { m_now = std::move(now); }

    ScreenshotRows *rows() const { return m_rows; }
    int columns() const { return m_rows->columns(); }
    void setColumns(int columns);
    DateRange *range() const { return m_range; }
    bool rangeActive() const { return m_range->isActive(); }
    QString titleText() const;
    double daysTotal() const { return double(m_daysTotal); }
    QVariantMap days() const { return m_dayStates; }
    int itemCount() const { return int(m_items.size()); }
    const QList<Screenshot> &items() const { return m_items; }
    // The day counts of the last load.
    const QHash<QDate, qint64> &dayCounts() const { return m_dayCounts; }

    bool viewerOpen() const { return m_viewing.has_value(); }
    QString viewerId() const { return m_viewing ? m_viewing->id : QString(); }
    QString viewerCaption() const { return m_viewing ? m_viewing->caption() : QString(); }
    QString viewerTimeText() const;
    QString viewerWindowTitle() const { return m_viewing ? m_viewing->windowTitle : QString(); }
    QString viewerPositionText() const;
    QString viewerUrl() const { return m_viewing ? m_viewing->url : QString(); }
    QString viewerPicture() const;
    bool canPrevious() const;
    bool canNext() const;

    // First showing and "Refresh": the page with its day counts, and the retention overview.
    Q_INVOKABLE void refresh();
    // Empties From and To.
    Q_INVOKABLE void clearRange();

    Q_INVOKABLE void openViewer(const QString &shotId);
    Q_INVOKABLE void closeViewer();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();

    // A day's box: adds every screenshot of that day on the page, or removes them when all were
    // selected.
    Q_INVOKABLE void toggleDay(const QString &isoDay);

    Q_INVOKABLE void deleteOne(const QString &shotId);
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void deleteDay(const QString &isoDay);
    Q_INVOKABLE void deleteRange();
    Q_INVOKABLE void deleteSelected();

    // What the buttons start, awaitable (tests and the benchmark).
    [[nodiscard]] QCoro::Task<> deleteAllNow();
    [[nodiscard]] QCoro::Task<> deleteDayNow(QDate day);
    [[nodiscard]] QCoro::Task<> deleteRangeNow();
    [[nodiscard]] QCoro::Task<> deleteSelectedNow();

    // The texts of a deletion of screenshots, once counted: the dialog made for the preview.
    static QString bulkText(qint64 count);
    static QString deletedNotice(qint64 count, qint64 bytes);
    static QString jobNotice(const QVariantMap &job, QString *tone);

signals:
    void columnsChanged();
    void rangeChanged();
    void daysChanged();
    void viewerChanged();

protected:
    QCoro::Task<> fetchPage(quint64 generation) override;
    void onJobFinished(const QVariantMap &job) override;

private:
    // Refresh's reload: the page, its day counts and the retention overview.
    void reloadAll();
    void onRangeChanged();
    void rebuildDayStates();
    std::optional<Screenshot> find(const QString &id) const;
    int indexOf(const QString &id) const;
    void showInViewer(int index);
    void step(const screenshot_rules::Step &step);
    [[nodiscard]] QCoro::Task<> bulk(media_browser::DeletionSelection selection, QString title,
                                     QVariantMap firstFact);

    ScreenshotRows *m_rows;
    DateRange *m_range;
    Clock m_now;
    // The active range's bounds a load was last asked with (invalid: none).
    screenshot_rules::UtcRange m_loadedRange;

    QList<Screenshot> m_items;
    QHash<QDate, qint64> m_dayCounts;
    qint64 m_daysTotal = 0;
    QVariantMap m_dayStates;

    std::optional<Screenshot> m_viewing;
    int m_viewingPage = 1;
    int m_viewingIndex = -1;
    screenshot_rules::Wish m_wish = screenshot_rules::Wish::None;

    friend class ScreenshotRows;
};
