#pragma once

#include "core/errors.h"
#include "core/services.h"
#include "live/viewing/viewing_link.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVideoSink>

#include <memory>
#include <optional>

// A session link without a network, for the viewer window's and the wall tiles' tests: it
// records what its user sends and does, and emits what the test asks. Its open and each talk
// start can be held at a gate until the test lets them through (a signal, no polling).
class FakeViewingLink : public ViewingLink
{
    Q_OBJECT

public:
    // One talk start; the test finishes it with finishTalk().
    struct Pending
    {
        bool done = false;
        QString failure; // empty: success
    };

    FakeViewingLink(viewing::StreamTicket forTicket, ViewingLink::Options withOptions)
        : ticket(std::move(forTicket))
        , options(withOptions)
    {
        ++alive;
    }
    ~FakeViewingLink() override { --alive; }

    // Links not yet destroyed.
    static inline int alive = 0;

    viewing::StreamTicket ticket;
    ViewingLink::Options options;
    bool holdOpen = false;    // open() waits for releaseOpen()
    QString openFailure;      // open() throws this when set
    bool holdTalk = false;    // startTalk() waits for finishTalk()
    QString chatFailure;      // sendChat() throws this when set
    QString callFailure;      // startMicCall() throws this when set
    bool channelOpen = false; // the input channel
    bool opened = false;
    bool closed = false;
    bool givenUp = false;
    bool muted = false;
    QStringList sentInput;
    QStringList sentChats;
    int endCalls = 0;
    int stopTalks = 0;
    int statsReads = 0;
    QList<std::shared_ptr<Pending>> talkCalls;
    QPointer<QVideoSink> sink;
    std::optional<viewing::LinkStatsReading> nextStats;

    // Lets a held open() go on.
    void releaseOpen()
    {
        holdOpen = false;
        emit openReleased();
    }
    // Finishes the talk start number `index` (in call order), with a failure when given.
    void finishTalk(int index, const QString &failure = {})
    {
        talkCalls.at(index)->failure = failure;
        talkCalls.at(index)->done = true;
        emit talkFinished();
    }

    QCoro::Task<bool> open(std::function<bool()> askGivenUp) override
    {
        while (holdOpen)
            co_await qCoro(this, &FakeViewingLink::openReleased);
        if (!openFailure.isEmpty()) {
            close();
            throw UserError(openFailure);
        }
        if (askGivenUp()) {
            givenUp = true;
            close();
            co_return false;
        }
        opened = true;
        co_return true;
    }
    void close() override { closed = true; }
    void setVideoSink(QVideoSink *videoSink) override { sink = videoSink; }
    void setAudioMuted(bool on) override { muted = on; }
    bool hasInputChannel() const override { return ticket.remoteControlPermitted; }
    bool inputChannelOpen() const override { return channelOpen; }
    bool sendInput(const QString &json) override
    {
        if (!channelOpen)
            return false;
        sentInput.append(json);
        return true;
    }
    bool hasTalkSender() const override { return options.talk && ticket.audioPermitted; }
    QCoro::Task<> startTalk() override
    {
        auto pending = std::make_shared<Pending>();
        talkCalls.append(pending);
        pending->done = !holdTalk;
        while (!pending->done)
            co_await qCoro(this, &FakeViewingLink::talkFinished);
        if (!pending->failure.isEmpty())
            throw UserError(pending->failure);
    }
    void stopTalk() override { ++stopTalks; }
    QCoro::Task<> sendChat(const QString &text) override
    {
        if (!chatFailure.isEmpty())
            throw UserError(chatFailure);
        sentChats.append(text);
        co_return;
    }
    QCoro::Task<> startMicCall() override
    {
        if (!callFailure.isEmpty())
            throw UserError(callFailure);
        co_return;
    }
    QCoro::Task<> endMicCall() override
    {
        ++endCalls;
        throw UserError(QStringLiteral("hub gone")); // a failure the viewer ignores
        co_return;
    }
    QCoro::Task<std::optional<viewing::LinkStatsReading>> readStats() override
    {
        ++statsReads;
        // A copy: QCoro moves from what co_return names.
        std::optional<viewing::LinkStatsReading> reading = nextStats;
        co_return reading;
    }

    // The media flows: the stream arrives and, with remote control, the channel opens.
    void connectMedia(bool openChannel = true)
    {
        emit streamArrived();
        if (openChannel && ticket.remoteControlPermitted) {
            channelOpen = true;
            emit inputChannelOpenChanged(true);
        }
    }
    void closeChannel()
    {
        channelOpen = false;
        emit inputChannelOpenChanged(false);
    }

signals:
    void openReleased();
    void talkFinished();
};

// A factory of fake links (factory(), or installed into services for as long as this lives)
// that lists every link it made (a listed link reads null once destroyed). `holdOpens` and
// `openFailure` apply to the links made after they are set.
struct FakeLinks
{
    QList<QPointer<FakeViewingLink>> made;
    bool holdOpens = false;
    QString openFailure;

    FakeLinks() = default;
    explicit FakeLinks(Services &into)
        : installed(&into)
    {
        into.setLinkFactory(factory());
    }
    ~FakeLinks()
    {
        if (installed)
            installed->setLinkFactory({});
    }

    Services::LinkFactory factory()
    {
        return [this](const viewing::StreamTicket &ticket, const ViewingLink::Options &options) {
            auto link = std::make_unique<FakeViewingLink>(ticket, options);
            link->holdOpen = holdOpens;
            link->openFailure = openFailure;
            made.append(link.get());
            return std::unique_ptr<ViewingLink>(std::move(link));
        };
    }

    FakeLinks(const FakeLinks &) = delete;
    FakeLinks &operator=(const FakeLinks &) = delete;

    FakeViewingLink *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
    int count() const { return int(made.size()); }
    static int alive() { return FakeViewingLink::alive; }

private:
    QPointer<Services> installed;
};
