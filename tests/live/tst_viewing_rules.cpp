#include "live/viewing/viewing_rules.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace viewing;

Q_DECLARE_METATYPE(IceServer)
Q_DECLARE_METATYPE(QList<IceServer>)
Q_DECLARE_METATYPE(std::optional<RemoteCandidate>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<AppliedQuality>)

namespace {

QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

LinkStatsReading videoReading(qint64 bytes, qint64 packets, qint64 lost, qint64 frames)
{
    LinkStatsReading reading;
    reading.hasVideoReport = true;
    reading.bytesReceived = bytes;
    reading.packetsReceived = packets;
    reading.packetsLost = lost;
    reading.framesDecoded = frames;
    return reading;
}

char *describe(const std::optional<RemoteCandidate> &candidate)
{
    if (!candidate)
        return qstrdup("nothing");
    return qstrdup(
        QStringLiteral("%1 mid=%2 index=%3 ufrag=%4")
            .arg(candidate->candidate, candidate->sdpMid.value_or("<none>"),
                 candidate->sdpMLineIndex ? QString::number(*candidate->sdpMLineIndex) : "<none>",
                 candidate->usernameFragment.value_or("<none>"))
            .toUtf8()
            .constData());
}

} // namespace

namespace QTest {
template<> char *toString(const QList<IceServer> &servers)
{
    QStringList parts;
    for (const IceServer &server : servers)
        parts << server.url + "|" + server.username + "|" + server.credential;
    return qstrdup(parts.join(", ").toUtf8().constData());
}
template<> char *toString(const std::optional<RemoteCandidate> &candidate)
{
    return describe(candidate);
}
template<> char *toString(const std::optional<int> &value)
{
    return qstrdup(value ? QByteArray::number(*value).constData() : "nothing");
}
} // namespace QTest

class TestViewingRules : public QObject
{
    Q_OBJECT

private slots:
    void iceSelection_data();
    void iceSelection();
    void gstreamerIceUrl_data();
    void gstreamerIceUrl();
    void remoteCandidate_data();
    void remoteCandidate();
    void candidateMLine_data();
    void candidateMLine();
    void localCandidate_data();
    void localCandidate();
    void statistics_data();
    void statistics();
    void noVideoReport();
    void frozen_data();
    void frozen();
    void bitrateAndLoss_data();
    void bitrateAndLoss();
    void warning_data();
    void warning();
    void pointer_data();
    void pointer();
    void messages_data();
    void messages();
    void keyValues_data();
    void keyValues();
    void duration_data();
    void duration();
    void sourceResolution_data();
    void sourceResolution();
    void qualityTexts_data();
    void qualityTexts();
    void ticketTexts();
    void fallbackStun();
};

void TestViewingRules::iceSelection_data()
{
    QTest::addColumn<QJsonArray>("servers");
    QTest::addColumn<QList<IceServer>>("expected");

    QTest::newRow("empty") << QJsonArray() << QList<IceServer>{};
    QTest::newRow("absent") << QJsonValue().toArray() << QList<IceServer>{};
    QTest::newRow("only lists of urls")
        << jsonArray(R"([{"urls":["stun:a.example:3478","stun:b.example:3478"]}])")
        << QList<IceServer>{};
    QTest::newRow("empty url and non-objects")
        << jsonArray(R"([{"urls":""},"stun:x.example",{"urls":7}])") << QList<IceServer>{};
    QTest::newRow("user without credential")
        << jsonArray(R"([{"urls":"turn:t.example:3478","username":"u"}])")
        << QList<IceServer>{{"turn:t.example:3478", {}, {}}};
    QTest::newRow("credential not text")
        << jsonArray(R"([{"urls":"turn:t.example:3478","username":"u","credential":5}])")
        << QList<IceServer>{{"turn:t.example:3478", {}, {}}};
    QTest::newRow("mixed, order kept")
        << jsonArray(R"([{"urls":"stun:s.example:3478"},{"urls":["turn:skip"]},
                         {"urls":"turn:t.example:3478?transport=udp","username":"u",
                          "credential":"p"}])")
        << QList<IceServer>{{"stun:s.example:3478", {}, {}},
                            {"turn:t.example:3478?transport=udp", "u", "p"}};
}

void TestViewingRules::iceSelection()
{
    QFETCH(QJsonArray, servers);
    QFETCH(QList<IceServer>, expected);
    QCOMPARE(selectIceServers(servers), expected);
}

void TestViewingRules::gstreamerIceUrl_data()
{
    QTest::addColumn<IceServer>("server");
    QTest::addColumn<QString>("expected");

    QTest::newRow("stun") << IceServer{"stun:stun.example.net:19302", {}, {}}
                          << "stun://stun.example.net:19302";
    QTest::newRow("stun, default port")
        << IceServer{"STUN:stun.example.net", {}, {}} << "stun://stun.example.net:3478";
    QTest::newRow("stun ignores credentials")
        << IceServer{"stun:10.0.0.1:3478", "u", "p"} << "stun://10.0.0.1:3478";
    QTest::newRow("turn, credentials escaped")
        << IceServer{"turn:turn.example.net:3478", "1700000000:alice@corp", "a/b+c=d e"}
        << "turn://1700000000%3Aalice%40corp:a%2Fb%2Bc%3Dd%20e@turn.example.net:3478";
    QTest::newRow("turns with transport")
        << IceServer{"turns:turn.example.net:443?transport=tcp", "u", "p"}
        << "turns://u:p@turn.example.net:443?transport=tcp";
    QTest::newRow("turn without credentials")
        << IceServer{"turn:turn.example.net:3478?transport=udp", {}, {}}
        << "turn://turn.example.net:3478?transport=udp";
    QTest::newRow("ipv6 host") << IceServer{"turn:[2001:db8::1]:3478", "u", "p"}
                               << "turn://u:p@[2001:db8::1]:3478";
    QTest::newRow("other scheme") << IceServer{"http://x.example", {}, {}} << QString();
    QTest::newRow("no host") << IceServer{"turn::3478", "u", "p"} << QString();
    QTest::newRow("user part in host")
        << IceServer{"turn:evil@x.example:3478", {}, {}} << QString();
    QTest::newRow("bad port") << IceServer{"stun:x.example:99999", {}, {}} << QString();
}

void TestViewingRules::gstreamerIceUrl()
{
    QFETCH(IceServer, server);
    QFETCH(QString, expected);
    QCOMPARE(toGStreamerIceUrl(server), expected);
}

void TestViewingRules::remoteCandidate_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<RemoteCandidate>>("expected");

    const QString text = "candidate:1 1 udp 2122260223 10.0.0.2 50000 typ host";
    QTest::newRow("complete")
        << R"({"candidate":"candidate:1 1 udp 2122260223 10.0.0.2 50000 typ host","sdpMid":"0","sdpMLineIndex":0,"usernameFragment":"abcd"})"
        << std::optional(RemoteCandidate{text, "0", 0, "abcd"});
    QTest::newRow("prefix added")
        << R"({"candidate":"1 1 udp 2122260223 10.0.0.2 50000 typ host","sdpMid":"video0"})"
        << std::optional(RemoteCandidate{text, "video0", std::nullopt, std::nullopt});
    QTest::newRow("empty mid with index dropped")
        << R"({"candidate":"candidate:1 1 udp 2122260223 10.0.0.2 50000 typ host","sdpMid":"","sdpMLineIndex":1})"
        << std::optional(RemoteCandidate{text, std::nullopt, 1, std::nullopt});
    QTest::newRow("empty mid without index kept")
        << R"({"candidate":"candidate:1 1 udp 2122260223 10.0.0.2 50000 typ host","sdpMid":"","sdpMLineIndex":null})"
        << std::optional(RemoteCandidate{text, "", std::nullopt, std::nullopt});
    QTest::newRow("no candidate text")
        << R"({"sdpMid":"0","sdpMLineIndex":0})" << std::optional<RemoteCandidate>();
    QTest::newRow("end of candidates")
        << R"({"candidate":"","sdpMid":"0"})" << std::optional<RemoteCandidate>();
    QTest::newRow("not json") << "candidate:1 1 udp" << std::optional<RemoteCandidate>();
    QTest::newRow("array") << "[1]" << std::optional<RemoteCandidate>();
}

void TestViewingRules::remoteCandidate()
{
    QFETCH(QString, json);
    QFETCH(std::optional<RemoteCandidate>, expected);
    QCOMPARE(parseRemoteCandidate(json), expected);
}

void TestViewingRules::candidateMLine_data()
{
    QTest::addColumn<std::optional<QString>>("mid");
    QTest::addColumn<std::optional<int>>("index");
    QTest::addColumn<std::optional<int>>("expected");

    QTest::newRow("index wins") << std::optional<QString>("1") << std::optional(0)
                                << std::optional(0);
    QTest::newRow("mid found") << std::optional<QString>("audio1") << std::optional<int>()
                               << std::optional(1);
    QTest::newRow("mid unknown") << std::optional<QString>("x") << std::optional<int>()
                                 << std::optional<int>();
    QTest::newRow("neither") << std::optional<QString>() << std::optional<int>()
                             << std::optional<int>();
    QTest::newRow("empty mid") << std::optional<QString>("") << std::optional<int>()
                               << std::optional<int>();
}

void TestViewingRules::candidateMLine()
{
    QFETCH(std::optional<QString>, mid);
    QFETCH(std::optional<int>, index);
    QFETCH(std::optional<int>, expected);

    const QString sdp = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\na=mid:session-level\r\n"
                        "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video0\r\n"
                        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio1\r\n"
                        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n";
    const QStringList mids = sessionMids(sdp);
    QCOMPARE(mids, (QStringList{"video0", "audio1", ""}));
    QCOMPARE(viewing::candidateMLine(RemoteCandidate{"candidate:1", mid, index, {}}, mids),
             expected);
}

void TestViewingRules::localCandidate_data()
{
    QTest::addColumn<int>("mline");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("mid");
    QTest::addColumn<QString>("expected");

    QTest::newRow("with ufrag")
        << 1 << "candidate:2 1 UDP 1 10.0.0.3 5000 typ host ufrag Ab+/"
        << "audio1"
        << R"({"candidate":"candidate:2 1 UDP 1 10.0.0.3 5000 typ host ufrag Ab+/","sdpMid":"audio1","sdpMLineIndex":1,"usernameFragment":"Ab+/"})";
    QTest::newRow("without ufrag")
        << 0 << "candidate:1 1 UDP 2015363327 192.168.1.2 52000 typ host"
        << "video0"
        << R"({"candidate":"candidate:1 1 UDP 2015363327 192.168.1.2 52000 typ host","sdpMid":"video0","sdpMLineIndex":0,"usernameFragment":null})";
    QTest::newRow("unknown mid, quotes escaped")
        << 2 << "candidate:\"x\""
        << ""
        << R"({"candidate":"candidate:\"x\"","sdpMid":null,"sdpMLineIndex":2,"usernameFragment":null})";
}

void TestViewingRules::localCandidate()
{
    QFETCH(int, mline);
    QFETCH(QString, candidate);
    QFETCH(QString, mid);
    QFETCH(QString, expected);
    const QString json = localCandidateJson(mline, candidate, mid);
    QCOMPARE(json, expected);
    QVERIFY(QJsonDocument::fromJson(json.toUtf8()).isObject());
}

// Two readings one interval apart; the second one's texts.
void TestViewingRules::statistics_data()
{
    QTest::addColumn<qint64>("intervalMs");
    QTest::addColumn<qint64>("bytesDelta");
    QTest::addColumn<qint64>("packetsDelta");
    QTest::addColumn<qint64>("lostDelta");
    QTest::addColumn<qint64>("framesDelta");
    QTest::addColumn<double>("reportFps"); // NaN: the report gives none
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QString>("packetLoss");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("codec");

    const double none = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("999,999 bit/s") << qint64(1000) << qint64(124999) << qint64(100) << qint64(0)
                                   << qint64(30) << none << "video/VP8"
                                   << "1000 kbps"
                                   << "0.0%"
                                   << "30"
                                   << "VP8";
    QTest::newRow("1,000,000 bit/s") << qint64(1000) << qint64(125000) << qint64(100) << qint64(0)
                                     << qint64(30) << none << "VIDEO/H264"
                                     << "1.00 Mbps"
                                     << "0.0%"
                                     << "30"
                                     << "H264";
    QTest::newRow("over two seconds") << qint64(2000) << qint64(1000000) << qint64(97) << qint64(3)
                                      << qint64(29) << none << "Video/vp9"
                                      << "4.00 Mbps"
                                      << "3.0%"
                                      << "15"
                                      << "vp9";
    QTest::newRow("report fps wins")
        << qint64(1000) << qint64(1250) << qint64(1) << qint64(1) << qint64(10) << 29.6 << "H264"
        << "10 kbps"
        << "50.0%"
        << "30"
        << "H264";
    QTest::newRow("no packets") << qint64(1000) << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                << none << ""
                                << "0 kbps"
                                << "0.0%"
                                << "0"
                                << "—";
    QTest::newRow("counters went back") << qint64(1000) << qint64(-5000) << qint64(-10)
                                        << qint64(-2) << qint64(-5) << none << "video/VP8"
                                        << "—"
                                        << "0.0%"
                                        << "—"
                                        << "VP8";
    QTest::newRow("same instant") << qint64(0) << qint64(1000) << qint64(10) << qint64(0)
                                  << qint64(1) << none << "video/VP8"
                                  << "—"
                                  << "—"
                                  << "—"
                                  << "VP8";
}

void TestViewingRules::statistics()
{
    QFETCH(qint64, intervalMs);
    QFETCH(qint64, bytesDelta);
    QFETCH(qint64, packetsDelta);
    QFETCH(qint64, lostDelta);
    QFETCH(qint64, framesDelta);
    QFETCH(double, reportFps);
    QFETCH(QString, mime);

    StatsTracker tracker;
    LinkStatsReading first = videoReading(500000, 1000, 10, 300);
    first.codecMimeType = mime;
    first.frameWidth = 1280;
    first.frameHeight = 720;
    first.jitterSeconds = 0.0046;
    first.roundTripSeconds = 0.0125;
    tracker.update(first, 10000);
    // The first sample has no interval yet.
    QCOMPARE(tracker.statistics().bitrate, "—");
    QCOMPARE(tracker.statistics().packetLoss, "—");
    QCOMPARE(tracker.statistics().fps, "—");
    QCOMPARE(tracker.statistics().renderedResolution, "1280×720");
    QCOMPARE(tracker.statistics().jitter, "5 ms");
    QCOMPARE(tracker.statistics().roundTripTime, "13 ms");
    QVERIFY(tracker.sample());
    QCOMPARE(tracker.sample()->framesDecoded, 300);

    LinkStatsReading second =
        videoReading(500000 + bytesDelta, 1000 + packetsDelta, 10 + lostDelta, 300 + framesDelta);
    second.codecMimeType = mime;
    if (!std::isnan(reportFps))
        second.framesPerSecond = reportFps;
    tracker.update(second, 10000 + intervalMs);

    const StreamStatistics &statistics = tracker.statistics();
    QTEST(statistics.bitrate, "bitrate");
    QTEST(statistics.packetLoss, "packetLoss");
    QTEST(statistics.fps, "fps");
    QTEST(statistics.codec, "codec");
    QCOMPARE(statistics.renderedResolution, "—");
    QCOMPARE(statistics.jitter, "—");
    QCOMPARE(statistics.roundTripTime, "—");
    QCOMPARE(tracker.sample()->timestampMs, 10000 + intervalMs);
}

void TestViewingRules::noVideoReport()
{
    StatsTracker tracker;
    tracker.update(videoReading(1000, 10, 0, 5), 1000);
    LinkStatsReading onlyPair;
    onlyPair.roundTripSeconds = 0.0204;
    tracker.update(onlyPair, 2000);

    StreamStatistics expected = StreamStatistics::unknown();
    expected.roundTripTime = "20 ms";
    QCOMPARE(tracker.statistics(), expected);
    QCOMPARE(tracker.sample()->timestampMs, 1000); // no new sample
    QVERIFY(!tracker.frozen());

    tracker.reset();
    QCOMPARE(tracker.statistics(), StreamStatistics::unknown());
    QVERIFY(!tracker.sample());
    QVERIFY(!tracker.progress());
    QCOMPARE(tracker.statistics().toVariantMap().size(), 7);
}

void TestViewingRules::frozen_data()
{
    QTest::addColumn<qint64>("stillMs");
    QTest::addColumn<bool>("frozen");

    QTest::newRow("5.9 s") << qint64(5900) << false;
    QTest::newRow("6.0 s") << qint64(6000) << true;
    QTest::newRow("9 s") << qint64(9000) << true;
}

void TestViewingRules::frozen()
{
    QFETCH(qint64, stillMs);
    QFETCH(bool, frozen);

    StatsTracker tracker;
    const qint64 start = 1'700'000'000'000;
    tracker.update(videoReading(0, 0, 0, 40), start);
    QVERIFY(!tracker.frozen());
    QCOMPARE(tracker.progress()->lastAdvanceMs, start);
    for (qint64 at = 1000; at < stillMs && at < frozenThresholdMs; at += 1000) {
        tracker.update(videoReading(at, 0, 0, 40), start + at);
        QVERIFY(!tracker.frozen());
    }
    tracker.update(videoReading(stillMs, 0, 0, 40), start + stillMs);
    QCOMPARE(tracker.frozen(), frozen);
    QCOMPARE(tracker.progress()->lastAdvanceMs, start);

    // The next decoded frame clears it at once.
    tracker.update(videoReading(stillMs + 1000, 0, 0, 41), start + stillMs + 1000);
    QVERIFY(!tracker.frozen());
    QCOMPARE(tracker.progress()->framesDecoded, 41);
    QCOMPARE(tracker.progress()->lastAdvanceMs, start + stillMs + 1000);
}

void TestViewingRules::bitrateAndLoss_data()
{
    QTest::addColumn<double>("bits");
    QTest::addColumn<QString>("bitrate");

    QTest::newRow("zero") << 0.0 << "0 kbps";
    QTest::newRow("499 bit/s") << 499.0 << "0 kbps";
    QTest::newRow("500 bit/s") << 500.0 << "1 kbps";
    QTest::newRow("999,999") << 999999.0 << "1000 kbps";
    QTest::newRow("1,000,000") << 1000000.0 << "1.00 Mbps";
    QTest::newRow("12,345,678") << 12345678.0 << "12.35 Mbps";
    QTest::newRow("negative") << -1.0 << "—";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "—";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "—";
}

void TestViewingRules::bitrateAndLoss()
{
    QFETCH(double, bits);
    QTEST(formatBitrate(bits), "bitrate");

    QCOMPARE(formatPacketLoss(0, 0), "0.0%");
    QCOMPARE(formatPacketLoss(1, 999), "0.1%");
    QCOMPARE(formatPacketLoss(1, 2), "33.3%");
    QCOMPARE(formatPacketLoss(5, 0), "100.0%");
    QCOMPARE(formatPacketLoss(-3, 10), "0.0%");
}

void TestViewingRules::warning_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("captureLabel"); // the fleet's label of the capture state
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fine") << true << QString() << false << QString();
    QTest::newRow("frozen") << true << QString() << true << "No new frames — feed may be frozen";
    QTest::newRow("capture label wins")
        << true << "Paused — screen locked" << true << "Paused — screen locked";
    QTest::newRow("state without label")
        << true << QString() << true << "No new frames — feed may be frozen";
    QTest::newRow("not connected") << false << "Capture failed" << true << QString();
}

void TestViewingRules::warning()
{
    QFETCH(bool, connected);
    QFETCH(QString, captureLabel);
    QFETCH(bool, frozen);
    QTEST(warningLine(connected, captureLabel, frozen), "expected");
}

void TestViewingRules::pointer_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QSizeF>("video");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("expected");

    // A 1000×500 box shows a 1000×1000 picture as 500×500 from x 250 to 750.
    const QRectF box(0, 0, 1000, 500);
    const QSizeF square(1000, 1000);
    QTest::newRow("fit, centre") << box << square << true << QPointF(500, 250) << QPointF(0.5, 0.5);
    QTest::newRow("fit, left of the picture")
        << box << square << true << QPointF(100, 250) << QPointF(0, 0.5);
    QTest::newRow("fit, quarter") << box << square << true << QPointF(375, 125)
                                  << QPointF(0.25, 0.25);
    QTest::newRow("fit, below the picture")
        << QRectF(0, 0, 500, 1000) << square << true << QPointF(250, 900) << QPointF(0.5, 1);
    QTest::newRow("fit, box offset")
        << QRectF(100, 50, 1000, 500) << square << true << QPointF(600, 300) << QPointF(0.5, 0.5);
    QTest::newRow("native, larger than box") << QRectF(0, 0, 800, 600) << QSizeF(1600, 1200)
                                             << false << QPointF(400, 300) << QPointF(0.5, 0.5);
    QTest::newRow("native, smaller than box") << QRectF(0, 0, 800, 600) << QSizeF(400, 300) << false
                                              << QPointF(300, 225) << QPointF(0.25, 0.25);
    QTest::newRow("unknown video size")
        << box << QSizeF() << true << QPointF(250, 400) << QPointF(0.25, 0.8);
    QTest::newRow("zero picture") << QRectF(0, 0, 0, 0) << QSizeF() << true << QPointF(10, 10)
                                  << QPointF(0, 0);
    QTest::newRow("not finite") << box << square << true
                                << QPointF(std::numeric_limits<double>::quiet_NaN(), 250)
                                << QPointF(0, 0.5);
}

void TestViewingRules::pointer()
{
    QFETCH(QRectF, box);
    QFETCH(QSizeF, video);
    QFETCH(bool, fit);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, expected);
    const QPointF fraction = pointerFraction(box, video, fit, pointer);
    QCOMPARE(fraction.x(), expected.x());
    QCOMPARE(fraction.y(), expected.y());
}

void TestViewingRules::messages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    QTest::newRow("move") << moveMessage(0.25, 1) << R"({"type":"move","x":0.25,"y":1})";
    QTest::newRow("down") << buttonMessage(true, 0, 0.5, 2)
                          << R"({"type":"down","x":0,"y":0.5,"button":2})";
    QTest::newRow("up") << buttonMessage(false, 0.125, 0.75, 0)
                        << R"({"type":"up","x":0.125,"y":0.75,"button":0})";
    QTest::newRow("wheel") << wheelMessage(-3, 120)
                           << R"({"type":"wheel","deltaX":-3,"deltaY":120})";
    QTest::newRow("keydown") << keyMessage(true, "a") << R"({"type":"keydown","key":"a"})";
    QTest::newRow("keyup escaped") << keyMessage(false, "\"") << R"({"type":"keyup","key":"\""})";
}

void TestViewingRules::messages()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(message, expected);
    QVERIFY(QJsonDocument::fromJson(message.toUtf8()).isObject());
}

void TestViewingRules::keyValues_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a") << int(Qt::Key_A) << "a"
                       << "a";
    QTest::newRow("A") << int(Qt::Key_A) << "A"
                       << "A";
    QTest::newRow("1") << int(Qt::Key_1) << "1"
                       << "1";
    QTest::newRow("space") << int(Qt::Key_Space) << " "
                           << " ";
    QTest::newRow("umlaut") << int(Qt::Key_Adiaeresis) << "ä"
                            << "ä";
    QTest::newRow("control+c") << int(Qt::Key_C) << "\x03"
                               << "c";
    QTest::newRow("return") << int(Qt::Key_Return) << "\r"
                            << "Enter";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "\r"
                                  << "Enter";
    QTest::newRow("tab") << int(Qt::Key_Tab) << "\t"
                         << "Tab";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b"
                               << "Backspace";
    QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f"
                            << "Delete";
    QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b"
                            << "Escape";
    QTest::newRow("left") << int(Qt::Key_Left) << ""
                          << "ArrowLeft";
    QTest::newRow("down") << int(Qt::Key_Down) << ""
                          << "ArrowDown";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << ""
                             << "PageUp";
    QTest::newRow("shift") << int(Qt::Key_Shift) << ""
                           << "Shift";
    QTest::newRow("control") << int(Qt::Key_Control) << ""
                             << "Control";
    QTest::newRow("meta") << int(Qt::Key_Meta) << ""
                          << "Meta";
    QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << ""
                               << "CapsLock";
    QTest::newRow("F1") << int(Qt::Key_F1) << ""
                        << "F1";
    QTest::newRow("F12") << int(Qt::Key_F12) << ""
                         << "F12";
    QTest::newRow("unknown") << int(Qt::Key_unknown) << ""
                             << "";
    QTest::newRow("volume") << int(Qt::Key_VolumeUp) << ""
                            << "";
}

void TestViewingRules::keyValues()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QTEST(keyValue(key, text), "expected");
}

void TestViewingRules::duration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("59") << qint64(59) << "00:59";
    QTest::newRow("3725") << qint64(3725) << "62:05";
    QTest::newRow("over 99 minutes") << qint64(6001) << "100:01";
    QTest::newRow("negative") << qint64(-5) << "00:00";
}

void TestViewingRules::duration()
{
    QFETCH(qint64, seconds);
    QTEST(sessionDurationText(seconds), "expected");
}

void TestViewingRules::sourceResolution_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("x") << "1920x1080"
                       << ""
                       << "1920×1080";
    QTest::newRow("× with blanks") << "1920 × 1080"
                                   << ""
                                   << "1920×1080";
    QTest::newRow("capital X") << " 1920X1080 "
                               << ""
                               << "1920×1080";
    QTest::newRow("garbage, first display") << "unknown"
                                            << ""
                                            << "2560×1440";
    QTest::newRow("garbage, chosen display") << "1920 by 1080"
                                             << "d2"
                                             << "1280×1024";
    QTest::newRow("empty, chosen unknown") << ""
                                           << "d9"
                                           << "2560×1440";
}

void TestViewingRules::sourceResolution()
{
    QFETCH(QString, source);
    QFETCH(QString, chosen);
    const QVariantList displays{
        QVariantMap{{"id", "d1"}, {"friendlyName", "Main"}, {"width", 2560}, {"height", 1440}},
        QVariantMap{{"id", "d2"}, {"friendlyName", "Side"}, {"width", 1280.0}, {"height", 1024}}};
    QTEST(sourceResolutionText(source, displays, chosen), "expected");

    QCOMPARE(sourceResolutionText("garbage", {}, {}), "—");
    const QVariantList unsized{QVariantMap{{"id", "d1"}, {"width", 0}, {"height", 1080}}};
    QCOMPARE(sourceResolutionText({}, unsized, {}), "—");
}

void TestViewingRules::qualityTexts_data()
{
    QTest::addColumn<std::optional<AppliedQuality>>("applied");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << std::optional<AppliedQuality>() << QString();
    QTest::newRow("scaled") << std::optional(AppliedQuality{"Low", 1280, 720, 15})
                            << "1280x720 @ 15fps";
    QTest::newRow("source") << std::optional(AppliedQuality{"Native", 0, 0, 30})
                            << "source @ 30fps";
}

void TestViewingRules::qualityTexts()
{
    QFETCH(std::optional<AppliedQuality>, applied);
    QTEST(appliedQualityText(applied), "expected");
}

void TestViewingRules::ticketTexts()
{
    StreamTicket ticket;
    QCOMPARE(sessionKindText(ticket), "VIEW ONLY");
    ticket.audioPermitted = true;
    QCOMPARE(sessionKindText(ticket), "AUDIO + VIEW");
    ticket.remoteControlPermitted = true;
    QCOMPARE(sessionKindText(ticket), "CONTROL AVAILABLE");

    QCOMPARE(displayMenuText(
                 QVariantMap{{"friendlyName", "Primary"}, {"width", 1920}, {"height", 1080}}),
             "Primary (1920×1080)");
    QCOMPARE(noIceServersWarning(),
             "[viewing] The stream ticket carried no ICE servers; falling back to STUN only. "
             "Media will not flow if either end is behind symmetric NAT or CGNAT.");
}

void TestViewingRules::fallbackStun()
{
    QTemporaryDir settingsDir;
    QVERIFY(settingsDir.isValid());
    QCoreApplication::setOrganizationName("VeltraTeamTests");
    QCoreApplication::setApplicationName("tst_viewing_rules");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    const QString publicDefault = fallbackStunServer();
    QVERIFY(publicDefault.startsWith("stun:"));
    QVERIFY(!toGStreamerIceUrl(IceServer{publicDefault, {}, {}}).isEmpty());

    QSettings().setValue("Live/FallbackStunServer", " stun:stun.corp.example:3478 ");
    QCOMPARE(fallbackStunServer(), "stun:stun.corp.example:3478");
    QSettings().setValue("Live/FallbackStunServer", "");
    QCOMPARE(fallbackStunServer(), publicDefault);
}

QTEST_GUILESS_MAIN(TestViewingRules)
#include "tst_viewing_rules.moc"
