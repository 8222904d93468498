#pragma once

#include "core/area.h"

#include <QStringList>

namespace sim {

// Faults of the media archive endpoints, switched on by tests (/api/test-hooks/media/faults,
// or directly by in-process tests).
struct MediaFaults
{
    int truncateDownloads = 0; // the next N downloads answer fewer bytes than listed
    int extendDownloads = 0;   // the next N downloads answer more bytes than listed
    QString failCall;          // "pending", "download", "receipts", "status" or "clear"
    int failCount = 0;         // how many calls of failCall answer 500
    int refuseReceipts = 0;    // the next N receipt items are refused
    int slowDownloadMs = 0;    // every download waits this long first
};

// What the media archive endpoints were asked, for tests to look at.
struct MediaJournal
{
    QStringList calls;         // "pending", "download", "receipts", "status", "clear"
    QList<int> receiptBatches; // items per receipt request, in order
};

// Recordings and screenshots waiting for an administrator's computer: the pending list, the
// bytes, receipts, status and clearing one workstation's saved files.
class MediaArea : public Area
{
public:
    QString name() const override { return QStringLiteral("media"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;

    MediaFaults faults;
    MediaJournal journal;
};

} // namespace sim
