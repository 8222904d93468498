#include "media/clip_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

ClipPlayer::ClipPlayer(QObject *parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &ClipPlayer::playingChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &ClipPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &ClipPlayer::durationChanged);
    connect(m_audio, &QAudioOutput::volumeChanged, this, &ClipPlayer::volumeChanged);
    connect(m_audio, &QAudioOutput::mutedChanged, this, &ClipPlayer::volumeChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) {
                if (error == QMediaPlayer::NoError || !m_buffer)
                    return;
                m_error = text.isEmpty()
                              ? QStringLiteral("The recording cannot be played.")
                              : QStringLiteral("The recording cannot be played: ") + text;
                emit errorChanged();
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia)
                    setShowing(m_buffer != nullptr);
            });
}

ClipPlayer::~ClipPlayer()
{
    // The player reads the buffer until it stops.
    m_player->stop();
    m_player->setSourceDevice(nullptr);
}

void ClipPlayer::setVideoOutput(QObject *output)
{
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    m_player->setVideoOutput(output);
    QObject::disconnect(m_frames);
    if (QVideoSink *sink = m_player->videoSink())
        m_frames = connect(sink, &QVideoSink::videoFrameChanged, this, &ClipPlayer::frameShown);
    emit videoOutputChanged();
}

void ClipPlayer::load(QByteArray bytes, const QString &fileNameHint)
{
    release();
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(std::move(bytes));
    m_buffer->open(QIODevice::ReadOnly);
    // The name only tells the player the container; nothing is read from it.
    const QUrl hint(fileNameHint.isEmpty() ? QStringLiteral("clip.mp4") : fileNameHint);
    m_player->setSourceDevice(m_buffer.get(), hint);
    emit clipChanged();
    m_player->play();
}

void ClipPlayer::release()
{
    const bool had = m_buffer != nullptr;
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    m_buffer.reset();
    setShowing(false);
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit errorChanged();
    }
    if (had)
        emit clipChanged();
}

bool ClipPlayer::playing() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 ClipPlayer::position() const
{
    return m_player->position();
}

qint64 ClipPlayer::duration() const
{
    return m_player->duration();
}

double ClipPlayer::volume() const
{
    return m_audio->volume();
}

void ClipPlayer::setVolume(double volume)
{
    m_audio->setVolume(float(qBound(0.0, volume, 1.0)));
}

bool ClipPlayer::muted() const
{
    return m_audio->isMuted();
}

void ClipPlayer::setMuted(bool muted)
{
    m_audio->setMuted(muted);
}

void ClipPlayer::play()
{
    if (m_buffer)
        m_player->play();
}

void ClipPlayer::pause()
{
    m_player->pause();
}

void ClipPlayer::togglePlaying()
{
    if (playing())
        pause();
    else
        play();
}

void ClipPlayer::seek(double ms)
{
    if (m_buffer)
        m_player->setPosition(qBound<qint64>(0, qint64(ms), qMax<qint64>(0, duration())));
}

QString ClipPlayer::timeText(double ms)
{
    const qint64 total = qMax<qint64>(0, qint64(ms)) / 1000;
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

void ClipPlayer::frameShown(const QVideoFrame &frame)
{
    if (frame.isValid())
        setShowing(m_buffer != nullptr);
}

void ClipPlayer::setShowing(bool showing)
{
    if (m_showing == showing)
        return;
    m_showing = showing;
    emit showingChanged();
}
