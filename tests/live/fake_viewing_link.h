#pragma once

#include "errors.h"
#include "viewing/viewing_link.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// A session link the test drives by hand: it records what the viewer sends and lets the test
// say when media arrives, the channel opens, the service answers.
class FakeViewingLink : public ViewingLink
{
    Q_OBJECT

public:
    // One pending operation the test finishes with finish().
    struct Pending
    {
        bool done = false;
        QString failure; // empty: success
    };

    FakeViewingLink(viewing::StreamTicket forTicket, ViewingLink::Options withOptions)
        : ticket(std::move(forTicket))
        , options(withOptions)
    {}

    viewing::StreamTicket ticket;
    ViewingLink::Options options;
    QString openFailure;      // open() throws this when set
    bool holdTalk = false;    // startTalk() waits for finish()
    QString chatFailure;      // sendChat() throws this when set
    QString callFailure;      // startMicCall() throws this when set
    bool channelOpen = false; // the input channel
    bool closed = false;
    bool givenUp = false;
    QStringList sentInput;
    QStringList sentChats;
    int endCalls = 0;
    int stopTalks = 0;
    QList<std::shared_ptr<Pending>> talkCalls;
    QVideoSink *sink = nullptr;
    std::optional<viewing::LinkStatsReading> nextStats;

    QCoro::Task<bool> open(std::function<bool()> askGivenUp) override
    {
        if (!openFailure.isEmpty())
            throw UserError(openFailure);
        if (askGivenUp()) {
            givenUp = true;
            close();
            co_return false;
        }
        co_return true;
    }
    void close() override { closed = true; }
    void setVideoSink(QVideoSink *videoSink) override { sink = videoSink; }
    void setAudioMuted(bool) override {}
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
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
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
};

// Makes fake links for the viewers of a test and keeps track of them.
struct FakeLinks
{
    QList<QPointer<FakeViewingLink>> made;

    FakeLinks()
    {
        viewing::setLinkFactory(
            [this](const viewing::StreamTicket &ticket, const ViewingLink::Options &options) {
                auto link = std::make_unique<FakeViewingLink>(ticket, options);
                made.append(link.get());
                return std::unique_ptr<ViewingLink>(std::move(link));
            });
    }
    ~FakeLinks() { viewing::setLinkFactory({}); }
    FakeLinks(const FakeLinks &) = delete;
    FakeLinks &operator=(const FakeLinks &) = delete;

    FakeViewingLink *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
    int count() const { return int(made.size()); }
};
