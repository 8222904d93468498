#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;

// Plays one clip held in memory: the bytes the service client fetched go to the media player
// through a buffer, never through a file, so a recording stays off the disk outside the archive.
// Releasing the clip stops the player and frees the bytes.
//
//     VideoOutput { id: video }
//     Component.onCompleted: panel.player.videoOutput = video
//     Button { text: player.playing ? "Pause" : "Play"; onClicked: player.togglePlaying() }
class ClipPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A panel's player")

    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    Q_PROPERTY(bool hasClip READ hasClip NOTIFY clipChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Milliseconds.
    Q_PROPERTY(double position READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(double duration READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY volumeChanged)
    // A picture of the clip has been shown (the first frame is out).
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)

public:
    explicit ClipPlayer(QObject *parent = nullptr);
    ~ClipPlayer() override;

    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);

    // Plays the bytes from the start; `fileNameHint` ("clip.mp4") tells the container.
    void load(QByteArray bytes, const QString &fileNameHint = {});
    // Stops and frees the clip.
    Q_INVOKABLE void release();

    bool hasClip() const { return m_buffer != nullptr; }
    bool playing() const;
    qint64 position() const;
    qint64 duration() const;
    double positionMs() const { return double(position()); }
    double durationMs() const { return double(duration()); }
    double volume() const;
    void setVolume(double volume);
    bool muted() const;
    void setMuted(bool muted);
    bool showing() const { return m_showing; }
    QString errorText() const { return m_error; }
    // The bytes held (tests and the benchmark).
    qint64 heldBytes() const { return m_buffer ? m_buffer->size() : 0; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void togglePlaying();
    Q_INVOKABLE void seek(double ms);

    // "1:05 / 5:00" style times: m:ss, or h:mm:ss from an hour.
    Q_INVOKABLE static QString timeText(double ms);

signals:
    void videoOutputChanged();
    void clipChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void volumeChanged();
    void showingChanged();
    void errorChanged();

private:
    void frameShown(const QVideoFrame &frame);
    void setShowing(bool showing);

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QPointer<QObject> m_videoOutput;
    QMetaObject::Connection m_frames; // the output's pictures
    std::unique_ptr<QBuffer> m_buffer;
    bool m_showing = false;
    QString m_error;
};
