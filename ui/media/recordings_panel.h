#pragma once

#include "media/clip_player.h"
#include "media/media_panel.h"

#include <QAbstractListModel>

class RecordingsPanel;

// The rows of the loaded page, as the recordings list shows them.
class RecordingRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rows of a recordings panel")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StartTextRole,
        DetailTextRole,
        OnDemandRole,
        SelectedRole,
        PlayingRole,
    };

    explicit RecordingRows(RecordingsPanel *panel);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecordings(QList<media_browser::Recording> recordings);
    const QList<media_browser::Recording> &recordings() const { return m_recordings; }
    // Selection or playing changed: every row's marks again.
    void marksChanged();

private:
    RecordingsPanel *m_panel;
    QList<media_browser::Recording> m_recordings;
};

// One workstation's recordings: a page of 100 with the selection, the player and deletions one
// at a time, by selection and all at once.
class RecordingsPanel : public MediaPanel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RecordingRows *rows READ rows CONSTANT)
    // "SCREEN RECORDINGS · 1,234 · 5.2 GB on this page".
    Q_PROPERTY(QString titleText READ titleText NOTIFY loadChanged)
    // The byte total of the selected rows.
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY selectionChanged)

    Q_PROPERTY(ClipPlayer *player READ player CONSTANT)
    Q_PROPERTY(QString playingId READ playingId NOTIFY playingChanged)
    Q_PROPERTY(bool playerOpen READ playerOpen NOTIFY playingChanged)
    Q_PROPERTY(bool playerLoading READ playerLoading NOTIFY playingChanged)
    // The start time of the recording played.
    Q_PROPERTY(QString playerStartText READ playerStartText NOTIFY playingChanged)
    // "{duration} · {size}", with " · On-demand".
    Q_PROPERTY(QString playerDetailText READ playerDetailText NOTIFY playingChanged)

public:
    explicit RecordingsPanel(QObject *parent = nullptr);
    ~RecordingsPanel() override;

    RecordingRows *rows() const { return m_rows; }
    QString titleText() const;
    double selectedBytes() const;

    ClipPlayer *player() const { return m_player; }
    QString playingId() const { return m_playing ? m_playing->id : QString(); }
    bool playerOpen() const { return m_playing.has_value(); }
    bool playerLoading() const { return m_playerLoading; }
    QString playerStartText() const;
    QString playerDetailText() const;

    // First showing and "Refresh": the page and the retention overview.
    Q_INVOKABLE void refresh();

    Q_INVOKABLE void play(const QString &recordingId);
    Q_INVOKABLE void closePlayer();
    Q_INVOKABLE void deleteOne(const QString &recordingId);
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void deleteSelected();

    // What the buttons start, awaitable (tests and the benchmark).
    [[nodiscard]] QCoro::Task<> playNow(QString recordingId);
    [[nodiscard]] QCoro::Task<> deleteAllNow();
    [[nodiscard]] QCoro::Task<> deleteSelectedNow();

    // "{h}h {m}m", "{m}m {s}s" or "{s}s" of whole seconds.
    static QString shortDuration(double seconds);
    // The start of a recording in the user's local date-time format.
    static QString localTimeText(const QDateTime &utc);

signals:
    void playingChanged();

protected:
    QCoro::Task<> fetchPage(quint64 generation) override;
    void onJobFinished(const QVariantMap &job) override;

private:
    std::optional<media_browser::Recording> find(const QString &id) const;
    QString detailText(const media_browser::Recording &r) const;
    // After a deletion: `ids` deleted, or everything when `all`.
    void afterDeletion(const QStringList &ids, bool all);
    [[nodiscard]] QCoro::Task<> bulk(media_browser::DeletionSelection selection, QString title);

    RecordingRows *m_rows;
    ClipPlayer *m_player;
    std::optional<media_browser::Recording> m_playing;
    bool m_playerLoading = false;
    quint64 m_playGeneration = 0;

    friend class RecordingRows;
};
