#pragma once

#include "errors.h"
#include "viewing_link.h"

#include <QCoro/QCoroSignal>
#include <QList>
#include <QPointer>
#include <QVideoSink>

#include <optional>

// A session link for the wall's tiles without a network: it records what its user did and emits
// what a test asks; its opens can be held until the test releases them.
// Every link made by the installed factory is listed in `made` (null once destroyed).
class FakeTileLink : public ViewingLink
{
    Q_OBJECT

public:
    explicit FakeTileLink(viewing::StreamTicket madeFor, Options madeWith)
        : ticket(std::move(madeFor))
        , options(madeWith)
    {
        ++alive;
    }
    ~FakeTileLink() override { --alive; }

    static inline QList<QPointer<FakeTileLink>> made;
    static inline int alive = 0;
    // open() waits for release() when set at the time the link is made.
    static inline bool holdOpens = false;
    // open() throws this text when set.
    static inline QString openFailure;

    // Installs the factory (and forgets earlier links).
    static void install()
    {
        made.clear();
        holdOpens = false;
        openFailure.clear();
        viewing::setLinkFactory([](const viewing::StreamTicket &ticket, const Options &options) {
            auto link = std::make_unique<FakeTileLink>(ticket, options);
            link->holding = holdOpens;
            made.append(link.get());
            return std::unique_ptr<ViewingLink>(std::move(link));
        });
    }
    static void uninstall() { viewing::setLinkFactory({}); }

    viewing::StreamTicket ticket;
    Options options;
    bool holding = false;
    bool opened = false;
    bool closed = false;
    bool muted = false;
    QPointer<QVideoSink> sink;
    int statsReads = 0;
    std::optional<viewing::LinkStatsReading> stats;

    void release() { emit openReleased(); }

    QCoro::Task<bool> open(std::function<bool()> givenUp) override
    {
        if (holding)
            co_await qCoro(this, &FakeTileLink::openReleased);
        if (!openFailure.isEmpty()) {
            close();
            throw UserError(openFailure);
        }
        if (givenUp()) {
            close();
            co_return false;
        }
        opened = true;
        co_return true;
    }
    void close() override { closed = true; }
    void setVideoSink(QVideoSink *videoSink) override { sink = videoSink; }
    void setAudioMuted(bool on) override { muted = on; }
    bool hasInputChannel() const override { return false; }
    bool inputChannelOpen() const override { return false; }
    bool sendInput(const QString &) override { return false; }
    bool hasTalkSender() const override { return false; }
    QCoro::Task<> startTalk() override { co_return; }
    void stopTalk() override {}
    QCoro::Task<> sendChat(const QString &) override { co_return; }
    QCoro::Task<> startMicCall() override { co_return; }
    QCoro::Task<> endMicCall() override { co_return; }
    QCoro::Task<std::optional<viewing::LinkStatsReading>> readStats() override
    {
        ++statsReads;
        co_return stats;
    }

signals:
    void openReleased();
};
