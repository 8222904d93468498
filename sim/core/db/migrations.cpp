/*
 * Sorts the schema steps by version, checks they run 1, 2, 3 … without gaps or repeats, and
 * applies to a database only the steps newer than its user_version. orderedSteps is meant to run
 * first, so that migrate can rely on sorted, gap-free versions.
 */
#include "core/db/migrations.h"

#include "core/db/database.h"

#include <algorithm>

namespace sim {

QList<Migration> orderedSteps(QList<Migration> steps)
{
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Migration &a, const Migration &b) { return a.version < b.version; });
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // After sorting, index i must hold version i+1; for example versions {1, 2, 2, 3} fail at
        // index 2 (expected 3), and {1, 3} fail at index 1.
        if (steps.at(i).version != i + 1)
            throw DbError(QStringLiteral("schema step %1 (\"%2\") is out of sequence: expected %3")
                              .arg(steps.at(i).version)
                              .arg(steps.at(i).name)
                              .arg(i + 1));
    }
    return steps;
}

int migrate(Database &db, const QList<Migration> &steps)
{
    const int from = db.userVersion();
    if (!steps.isEmpty() && from > steps.constLast().version)
        throw DbError(QStringLiteral("the data file has schema version %1, newer than this "
                                     "program knows (%2)")
                          .arg(from)
                          .arg(steps.constLast().version));
    for (const Migration &step : steps) {
        if (step.version <= from)
            continue;
        Transaction tx(db);
        for (const QString &statement : step.statements)
            db.exec(statement);
        // The new user_version is written inside the same transaction as the step's statements,
        // before the commit.
        db.setUserVersion(step.version);
        tx.commit();
    }
    return from;
}

} // namespace sim
