/*
 * Seeds a new database once and records in the meta table which seed was used; later runs read
 * that record back and rebuild only the report, leaving the data alone. Each Area writes its seed
 * rows through seed() and fills in the printed report through describe(). describeSeed turns a
 * report into console text, and seedId gives names stable UUIDs.
 */
#include "core/db/seed.h"

#include "core/area.h"
#include "core/db/database.h"
#include "core/json_values.h"
#include "core/sim_clock.h"

#include <QUuid>

namespace sim {

namespace {

QString kindName(SeedKind kind)
{
    switch (kind) {
    case SeedKind::Demo:
        return QStringLiteral("demo");
    case SeedKind::Empty:
        return QStringLiteral("empty");
    case SeedKind::Fleet:
        return QStringLiteral("fleet");
    }
    return {};
}

} // namespace

QString seedId(const QString &name)
{
    // Version-5 UUIDs are derived from the namespace and the name, so the same name yields the
    // same id on every run.
    static const QUuid space(QStringLiteral("6f1b8c1e-3f7a-4b8e-9a4e-2d7c5e0b9a11"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

SeedReport seedDatabase(Database &db, const SimConfig &config, const SimClock &clock,
                        const std::vector<std::unique_ptr<Area>> &areas)
{
    const auto reportFor = [&areas](SeedKind kind) {
        SeedReport report;
        report.kind = kind;
        for (const auto &area : areas)
            area->describe(kind, report);
        return report;
    };
    // The 'seed' row in meta is what marks a database as already seeded; without it every start
    // would seed again.
    const auto stored = db.one(QStringLiteral("SELECT value FROM meta WHERE key = 'seed'"));
    if (stored) {
        const QString name = columnText(*stored, "value");
        // The stored name maps back to a kind: "empty" gives Empty, anything starting with
        // "fleet:" (such as "fleet:50") gives Fleet, and any other text, "demo" included, gives
        // Demo.
        const SeedKind kind = name == QLatin1String("empty") ? SeedKind::Empty
                              : name.startsWith(u"fleet:")   ? SeedKind::Fleet
                                                             : SeedKind::Demo;
        return reportFor(kind);
    }

    // All areas seed inside one transaction together with the meta row, so the row is committed
    // together with the seed data.
    Transaction tx(db);
    SeedContext seed{db, config, clock.now()};
    for (const auto &area : areas)
        area->seed(seed);
    QString storedName = kindName(config.seed);
    // A fleet seed also stores its size, for example fleetSize 50 gives "fleet:50"; the size is
    // not read back on later runs.
    if (config.seed == SeedKind::Fleet)
        storedName += QStringLiteral(":%1").arg(config.fleetSize);
    db.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES ('seed', ?)"), {storedName});
    tx.commit();

    SeedReport report = reportFor(config.seed);
    report.seededNow = true;
    return report;
}

QString describeSeed(const SeedReport &report)
{
    QStringList lines;
    lines << QStringLiteral("seed: %1%2")
                 .arg(kindName(report.kind),
                      report.seededNow
                          ? QString()
                          : QStringLiteral(" (from an earlier run; passwords changed or recovery "
                                           "codes used since then are not shown)"));
    lines << QStringLiteral("accounts (e-mail / password):");
    for (const SeedAccount &a : report.accounts) {
        lines << QStringLiteral("  %1 / %2   %3 - %4")
                     .arg(a.email, a.password, a.displayName, a.kind);
    }
    if (!report.totpSecret.isEmpty()) {
        lines << QStringLiteral("authenticator of %1:").arg(report.mfaEmail);
        lines << QStringLiteral("  secret %1").arg(report.totpSecret);
        lines << QStringLiteral("  %1").arg(report.totpUri);
        lines << QStringLiteral("  recovery codes (each works once): %1")
                     .arg(report.recoveryCodes.join(QStringLiteral(" ")));
    }
    if (!report.ssoConnections.isEmpty())
        lines << QStringLiteral("single sign-on: %1 (test identity provider page)")
                     .arg(report.ssoConnections.join(QStringLiteral(", ")));
    if (!report.freeWorkstationCodes.isEmpty())
        lines << QStringLiteral("workstation codes free for self-registration: %1")
                     .arg(report.freeWorkstationCodes.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

} // namespace sim
