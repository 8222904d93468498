#pragma once

#include "core/area.h"

#include <QTimer>

#include <memory>

namespace sim {

void installActivityApi(Router &router, SimContext &ctx);
void installActivityTestHooks(Router &router, SimContext &ctx, const QString &samplesPath);

// What the agents report the users doing, the rules that classify it, and daily reports.
class ActivityArea : public Area
{
public:
    // How often the simulated agents of online workstations report a stretch of activity.
    static constexpr int reportIntervalSeconds = 60;

    QString name() const override { return QStringLiteral("activity"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
    void start(SimContext &ctx) override;
    void stop() override;

    // One report from every online workstation's agent: the stretch since the last one.
    // Answers how many samples were recorded.
    int reportActivity(SimContext &ctx);

private:
    std::unique_ptr<QTimer> m_timer;
    QDateTime m_lastReport;
    int m_index = 0;
};

} // namespace sim
