/*
 * Stores tracked activity samples and the rules that sort them into categories. A sample is
 * written with case-folded copies of its application, window title and URL in key columns, and a
 * rule with a case-folded pattern. No category is ever stored with a sample: categorySql picks the
 * winning rule for each row at query time, so adding or removing a rule changes how all past
 * samples are counted. totals, topApplications, list and samples all build on sampleFilter and
 * samplesFrom, so their scope and period filters behave the same way. seedDemoActivity fills a
 * database with global rules, two weeks of working-day samples and samples tied to existing
 * screenshots.
 */
#include "areas/activity/activity.h"

#include "areas/media/media_area.h"
#include "areas/media/media_items.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/json_values.h"

#include <QTimeZone>
#include <QUuid>

namespace sim {

namespace activity {

// Unknown is deliberately not a rule category; it is what a sample gets when no rule matches.
bool isRuleCategory(const QString &category)
{
    return category == productive || category == neutral || category == unproductive;
}

// Any other field value would fall into the URL branch of categorySql, so only these three are
// valid.
bool isRuleField(const QString &field)
{
    return field == QLatin1String("Application") || field == QLatin1String("WindowTitle") ||
           field == QLatin1String("Url");
}

// Case folding makes matching case-insensitive: a pattern "excel" and an application "EXCEL"
// produce the same key.
QString matchKey(const QString &text)
{
    // Never null: the key columns hold '' for an absent text.
    return text.isEmpty() ? QStringLiteral("") : text.toCaseFolded();
}

} // namespace activity

namespace {

// list and samples both select the computed category under the name category, which is read here
// together with the row's stored columns.
ActivitySample sampleFromRow(const QSqlRecord &row)
{
    ActivitySample s;
    s.id = columnText(row, "id");
    s.vmId = columnText(row, "virtual_machine_id");
    s.capturedUtc = columnTime(row, "captured_utc");
    s.durationSeconds = row.value(QStringLiteral("duration_seconds")).toInt();
    s.applicationName = columnText(row, "application_name");
    s.windowTitle = columnText(row, "window_title");
    s.url = columnText(row, "url");
    s.taskLabel = columnText(row, "task_label");
    s.screenshotRef = columnText(row, "screenshot_ref");
    s.category = columnText(row, "category");
    return s;
}

CategoryRule ruleFromRow(const QSqlRecord &row)
{
    CategoryRule r;
    r.id = columnText(row, "id");
    r.organizationId = columnText(row, "organization_id");
    r.field = columnText(row, "field");
    r.pattern = columnText(row, "pattern");
    r.category = columnText(row, "category");
    r.priority = row.value(QStringLiteral("priority")).toInt();
    r.createdUtc = columnTime(row, "created_utc");
    return r;
}

// The WHERE clause (and its values) of the samples of a scope, one workstation, a period.
QString sampleFilter(const FleetScope &scope, const QString &vmId, const QDateTime &from,
                     const QDateTime &to, QVariantList &values)
{
    // "1 = 1" lets every later condition start with AND, whichever of them apply.
    QString sql = QStringLiteral(" WHERE 1 = 1");
    // onlyUnassigned wins over organizationId; a scope with neither set adds no organisation
    // condition, so the whole fleet is counted.
    if (scope.onlyUnassigned) {
        sql += QStringLiteral(" AND (v.organization_id IS NULL OR v.organization_id = '')");
    } else if (!scope.organizationId.isEmpty()) {
        sql += QStringLiteral(" AND v.organization_id = ?");
        values << scope.organizationId;
    }
    // Values are appended in the same order as their placeholders; callers append their own values
    // (limit, category, paging) afterwards, in the order of the SQL they add.
    if (!vmId.isEmpty()) {
        sql += QStringLiteral(" AND s.virtual_machine_id = ?");
        values << vmId;
    }
    if (from.isValid()) {
        sql += QStringLiteral(" AND s.captured_utc >= ?");
        values << isoUtc(from);
    }
    // The period is half-open, from inclusive and to exclusive, so back-to-back periods never
    // count a sample twice.
    if (to.isValid()) {
        sql += QStringLiteral(" AND s.captured_utc < ?");
        values << isoUtc(to);
    }
    return sql;
}

// sampleFilter and categorySql both rely on the aliases s and v defined here.
const QString samplesFrom = QStringLiteral(
    " FROM activity_records s JOIN virtual_machines v ON v.id = s.virtual_machine_id");

} // namespace

// Correlated subquery run per sample row. A rule applies when it is global (organization_id '') or
// belongs to the machine's organisation; a machine with no organisation sees only global rules. It
// also needs its pattern key to occur anywhere in the key column chosen by its field. Ties go to
// the lowest priority number, then the longest pattern, then the earliest seq. E.g. the seeded URL
// rule "youtube.com" (priority 10) beats "Chrome" (100) for a browser sample on that site. With no
// match the result is 'Unknown'.
QString categorySql()
{
    return QStringLiteral(
        "COALESCE((SELECT r.category FROM activity_category_rules r "
        "WHERE (r.organization_id = '' OR r.organization_id = COALESCE(v.organization_id, '')) "
        "AND instr(CASE r.field WHEN 'Application' THEN s.application_key "
        "WHEN 'WindowTitle' THEN s.window_key ELSE s.url_key END, r.pattern_key) > 0 "
        "ORDER BY r.priority, length(r.pattern) DESC, r.seq LIMIT 1), 'Unknown')");
}

// An empty category is shown as unknown, so the JSON never carries an empty category.
QJsonObject ActivitySample::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("vmId"), vmId},
        {QStringLiteral("capturedUtc"), jsonTime(capturedUtc)},
        {QStringLiteral("applicationName"), applicationName},
        {QStringLiteral("windowTitle"), jsonText(windowTitle)},
        {QStringLiteral("url"), jsonText(url)},
        {QStringLiteral("taskLabel"), jsonText(taskLabel)},
        {QStringLiteral("category"), category.isEmpty() ? activity::unknown : category},
        {QStringLiteral("durationSeconds"), durationSeconds},
        {QStringLiteral("screenshotRef"), jsonText(screenshotRef)},
    };
}

QJsonObject CategoryRule::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("field"), field},
        {QStringLiteral("pattern"), pattern},
        {QStringLiteral("category"), category},
        {QStringLiteral("priority"), priority},
        {QStringLiteral("organizationId"),
         organizationId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(organizationId)},
        {QStringLiteral("createdUtc"), jsonTime(createdUtc)},
    };
}

// A missing id is generated, a null application name is stored as '', a negative duration as 0,
// and the keys come from the same texts, so they always match what is stored.
QString ActivityStore::record(ActivitySample s)
{
    if (s.id.isEmpty())
        s.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The insert is prepared on the first record through this store and reused for later ones.
    if (!m_insert)
        m_insert = m_db.prepare(QStringLiteral(
            "INSERT INTO activity_records (id, virtual_machine_id, captured_utc, "
            "duration_seconds, application_name, window_title, url, task_label, screenshot_ref, "
            "application_key, window_key, url_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Database::run(*m_insert,
                  {s.id, s.vmId, isoUtc(s.capturedUtc), qMax(0, s.durationSeconds),
                   s.applicationName.isNull() ? QString(QLatin1String("")) : s.applicationName,
                   nullable(s.windowTitle), nullable(s.url), nullable(s.taskLabel),
                   nullable(s.screenshotRef), activity::matchKey(s.applicationName),
                   activity::matchKey(s.windowTitle), activity::matchKey(s.url)});
    return s.id;
}

// The inner query categorises each sample and the outer one sums seconds per category.
ActivityTotals ActivityStore::totals(const FleetScope &scope, const QString &vmId,
                                     const QDateTime &from, const QDateTime &to)
{
    QVariantList values;
    const QString filter = sampleFilter(scope, vmId, from, to, values);
    ActivityTotals t;
    for (const QSqlRecord &row : m_db.all(
             QStringLiteral("SELECT category, SUM(seconds) AS seconds FROM (SELECT ") +
                 categorySql() + QStringLiteral(" AS category, s.duration_seconds AS seconds") +
                 samplesFrom + filter + QStringLiteral(") GROUP BY category"),
             values)) {
        const QString category = columnText(row, "category");
        const qint64 seconds = row.value(QStringLiteral("seconds")).toLongLong();
        // Any category other than the three named ones, 'Unknown' included, is added to unknown.
        if (category == activity::productive)
            t.productive += seconds;
        else if (category == activity::neutral)
            t.neutral += seconds;
        else if (category == activity::unproductive)
            t.unproductive += seconds;
        else
            t.unknown += seconds;
    }
    return t;
}

QList<QPair<QString, qint64>> ActivityStore::topApplications(const FleetScope &scope,
                                                             const QString &vmId,
                                                             const QDateTime &from,
                                                             const QDateTime &to, int limit)
{
    QVariantList values;
    const QString filter = sampleFilter(scope, vmId, from, to, values);
    // The limit's placeholder comes last in the SQL, so its value goes after the filter's values.
    values << limit;
    QList<QPair<QString, qint64>> apps;
    // Applications with equal seconds are ordered by name, so the list is stable.
    for (const QSqlRecord &row : m_db.all(
             QStringLiteral(
                 "SELECT s.application_name AS name, SUM(s.duration_seconds) AS seconds") +
                 samplesFrom + filter +
                 QStringLiteral(" GROUP BY s.application_name ORDER BY seconds DESC, name LIMIT ?"),
             values))
        apps.append({columnText(row, "name"), row.value(QStringLiteral("seconds")).toLongLong()});
    return apps;
}

ActivityPage ActivityStore::list(const QString &vmId, const QString &category,
                                 const QDateTime &from, const QDateTime &to, int page, int pageSize)
{
    QVariantList values;
    // An empty scope applies no organisation filter: samples of every organisation can be listed.
    const QString filter = sampleFilter({}, vmId, from, to, values);
    QString inner = QStringLiteral("SELECT s.*, ") + categorySql() +
                    QStringLiteral(" AS category") + samplesFrom + filter;
    QString outerWhere;
    // The category filter sits outside the inner query because category is only a computed alias
    // in there.
    if (!category.isEmpty()) {
        outerWhere = QStringLiteral(" WHERE category = ?");
        values << category;
    }
    ActivityPage result;
    // The count runs before the paging values are appended, because its SQL has no LIMIT or OFFSET
    // placeholders.
    const auto count = m_db.one(QStringLiteral("SELECT COUNT(*) AS n FROM (") + inner +
                                    QLatin1Char(')') + outerWhere,
                                values);
    result.totalCount = count ? count->value(QStringLiteral("n")).toLongLong() : 0;
    // Example: page 3 with pageSize 25 gives LIMIT 25 OFFSET 50; qint64 keeps the product from
    // overflowing int.
    values << pageSize << qint64(page - 1) * pageSize;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT * FROM (") + inner + QLatin1Char(')') + outerWhere +
                      QStringLiteral(" ORDER BY captured_utc DESC, seq DESC LIMIT ? OFFSET ?"),
                  values))
        result.items.append(sampleFromRow(row));
    return result;
}

QList<ActivitySample> ActivityStore::samples(const QString &vmId, const QDateTime &from,
                                             const QDateTime &to)
{
    QVariantList values;
    // Samples come oldest first, from every organisation, with the same per-row categories as
    // list.
    const QString filter = sampleFilter({}, vmId, from, to, values);
    QList<ActivitySample> list;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT s.*, ") + categorySql() + QStringLiteral(" AS category") +
                      samplesFrom + filter + QStringLiteral(" ORDER BY s.captured_utc, s.seq"),
                  values))
        list.append(sampleFromRow(row));
    return list;
}

QList<CategoryRule> ActivityStore::rules(const QString &organizationId)
{
    QString sql = QStringLiteral("SELECT * FROM activity_category_rules");
    QVariantList values;
    // An empty organisation id returns every rule of every organisation; otherwise the global
    // rules and that organisation's, in insertion order.
    if (!organizationId.isEmpty()) {
        sql += QStringLiteral(" WHERE organization_id = '' OR organization_id = ?");
        values << organizationId;
    }
    QList<CategoryRule> list;
    for (const QSqlRecord &row : m_db.all(sql + QStringLiteral(" ORDER BY seq"), values))
        list.append(ruleFromRow(row));
    return list;
}

std::optional<CategoryRule> ActivityStore::rule(const QString &id)
{
    const auto row =
        m_db.one(QStringLiteral("SELECT * FROM activity_category_rules WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return ruleFromRow(*row);
}

CategoryRule ActivityStore::addRule(CategoryRule r)
{
    if (r.id.isEmpty())
        r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A null organisation id is stored as '', which categorySql treats as global; pattern_key is
    // derived here from the pattern.
    m_db.exec(QStringLiteral("INSERT INTO activity_category_rules (id, organization_id, field, "
                             "pattern, pattern_key, category, priority, created_utc) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {r.id, r.organizationId.isNull() ? QString(QLatin1String("")) : r.organizationId,
               r.field, r.pattern, activity::matchKey(r.pattern), r.category, r.priority,
               isoUtc(r.createdUtc)});
    return r;
}

void ActivityStore::removeRule(const QString &id)
{
    m_db.exec(QStringLiteral("DELETE FROM activity_category_rules WHERE id = ?"), {id});
}

// The texts come from a media item that applyActivity fills for the index and department; the
// sample ends at end and starts seconds earlier, and its id is left empty.
ActivitySample simulatedSample(const FleetMachine &machine, int index, const QDateTime &end,
                               int seconds)
{
    MediaItem item;
    media::applyActivity(item, index, machine.department);
    ActivitySample s;
    s.vmId = machine.id;
    s.capturedUtc = end.addSecs(-seconds);
    s.durationSeconds = seconds;
    s.applicationName = item.applicationName;
    s.windowTitle = item.windowTitle;
    s.url = item.url;
    s.taskLabel = item.taskLabel;
    return s;
}

void seedDemoActivity(Database &db, const QDateTime &now)
{
    // The seed runs in one transaction.
    ActivityStore store(db);

    // What the organisations start with: browsers count as neutral unless the address says
    // more (a lower priority number wins), work tools as productive, distractions not.
    struct Rule
    {
        const char *field;
        const char *pattern;
        const char *category;
        int priority;
    };
    // Rules with equal priority are ordered by pattern length and then insertion order, as
    // categorySql ranks them.
    const QList<Rule> rules = {
        {"Application", "Visual Studio Code", "Productive", 10},
        {"Application", "Terminal", "Productive", 10},
        {"Application", "Figma", "Productive", 10},
        {"Application", "Photoshop", "Productive", 10},
        {"Application", "TestRail", "Productive", 10},
        {"Application", "Postman", "Productive", 10},
        {"Application", "Excel", "Productive", 10},
        {"Application", "Outlook", "Neutral", 20},
        {"Application", "Teams", "Neutral", 20},
        {"Application", "Slack", "Neutral", 20},
        {"Application", "Notepad", "Neutral", 20},
        {"Application", "Acrobat", "Neutral", 20},
        {"Url", "github.com", "Productive", 10},
        {"Url", "atlassian.net", "Productive", 10},
        {"Url", "xero.com", "Productive", 10},
        {"Url", "ops.contoso.example", "Productive", 10},
        {"Url", "cppreference.com", "Neutral", 10},
        {"Url", "youtube.com", "Unproductive", 10},
        {"Url", "reddit.com", "Unproductive", 10},
        {"Url", "bbc.com/sport", "Unproductive", 10},
        {"Application", "Chrome", "Neutral", 100},
    };
    // Every seeded rule is dated 30 days before now.
    const QDateTime created = now.addDays(-30);
    int n = 0;
    for (const Rule &r : rules) {
        CategoryRule rule;
        // Ids come from each rule's position in this list, so the same seed always gives the same
        // ids.
        rule.id = seedId(QStringLiteral("activity-rule:%1").arg(n++));
        // Every seeded rule is global and so applies to every organisation.
        rule.organizationId = QLatin1String("");
        rule.field = QLatin1String(r.field);
        rule.pattern = QString::fromUtf8(r.pattern);
        rule.category = QLatin1String(r.category);
        rule.priority = r.priority;
        rule.createdUtc = created;
        store.addRule(rule);
    }

    // Working days from 08:00 to 17:30 UTC with a lunch break, in stretches of 4 to 20
    // minutes; a locked screen is a gap.
    const QList<FleetMachine> machines = FleetStore(db).all();
    // Days run from 14 days ago up to today; dayOfWeek 6 and 7 (Saturday and Sunday) are skipped.
    const QDate today = now.toUTC().date();
    int sample = 0;
    for (int m = 0; m < machines.size(); ++m) {
        const FleetMachine &machine = machines.at(m);
        for (int day = 14; day >= 0; --day) {
            const QDate date = today.addDays(-day);
            if (date.dayOfWeek() > 5)
                continue;
            // Each machine's start minute is staggered by (m * 7) % 25; e.g. machine 4 starts at
            // 08:03 (28 % 25 = 3).
            QDateTime at(date, QTime(8, (m * 7) % 25), QTimeZone::utc());
            const QDateTime lunch(date, QTime(12, 0), QTimeZone::utc());
            const QDateTime dayEnd(date, QTime(17, 30), QTimeZone::utc());
            bool lunched = false;
            while (at < dayEnd) {
                // mix is fixed for a given machine, day and sample, from 0 to 96; seconds is then
                // 240 to 1199, e.g. mix 0 gives 240 and mix 1 gives 277.
                const int mix = (m * 31 + day * 17 + sample * 7) % 97;
                const int seconds = 240 + (mix * 37) % 960;
                const QDateTime end = at.addSecs(seconds);
                // Today's samples stop at now, so none lies in the future.
                if (end > now)
                    break;
                // sample counts up even when a stretch is skipped, so seed ids can have gaps; a
                // stretch with no application name is not recorded, leaving a gap in the day.
                ActivitySample s = simulatedSample(machine, sample + m * 3 + day, end, seconds);
                ++sample;
                if (!s.applicationName.isEmpty()) {
                    s.id = seedId(QStringLiteral("activity:%1").arg(sample));
                    store.record(s);
                }
                // When mix is divisible by 3, a one-minute gap follows the stretch.
                at = end.addSecs(mix % 3 == 0 ? 60 : 0);
                // The first stretch to end at or after 12:00 is followed by a 45-minute break,
                // once per day; e.g. a stretch ending at 12:10 moves the next start to 12:55.
                if (!lunched && at >= lunch) {
                    at = at.addSecs(45 * 60);
                    lunched = true;
                }
            }
        }
    }

    // A screenshot taken during a stretch of activity belongs to it: the stretch then shows
    // what the picture shows. One taken outside working hours is a short stretch of its own.
    for (const QSqlRecord &row :
         db.all(QStringLiteral("SELECT virtual_machine_id, captured_utc, screenshot_ref, "
                               "application_name, window_title, url, task_label FROM media_items "
                               "WHERE kind = 'Screenshot' AND application_name IS NOT NULL "
                               "ORDER BY captured_utc"))) {
        const QString vmId = columnText(row, "virtual_machine_id");
        const QDateTime captured = columnTime(row, "captured_utc");
        ActivitySample s;
        s.vmId = vmId;
        s.applicationName = columnText(row, "application_name");
        s.windowTitle = columnText(row, "window_title");
        s.url = columnText(row, "url");
        s.taskLabel = columnText(row, "task_label");
        s.screenshotRef = columnText(row, "screenshot_ref");
        // This finds the machine's latest sample that started at or before the screenshot.
        const auto covering = db.one(
            QStringLiteral("SELECT id, captured_utc, duration_seconds, screenshot_ref FROM "
                           "activity_records WHERE virtual_machine_id = ? AND captured_utc <= ? "
                           "ORDER BY captured_utc DESC LIMIT 1"),
            {vmId, isoUtc(captured)});
        // When that sample has no screenshot ref and still runs at the capture time, it takes the
        // screenshot's texts and ref, with new keys so its category follows the new texts.
        if (covering && columnText(*covering, "screenshot_ref").isNull() &&
            columnTime(*covering, "captured_utc")
                    .addSecs(covering->value(QStringLiteral("duration_seconds")).toInt()) >
                captured) {
            db.exec(QStringLiteral("UPDATE activity_records SET application_name = ?, "
                                   "window_title = ?, url = ?, task_label = ?, screenshot_ref = ?, "
                                   "application_key = ?, window_key = ?, url_key = ? WHERE id = ?"),
                    {s.applicationName, nullable(s.windowTitle), nullable(s.url),
                     nullable(s.taskLabel), s.screenshotRef, activity::matchKey(s.applicationName),
                     activity::matchKey(s.windowTitle), activity::matchKey(s.url),
                     columnText(*covering, "id")});
            continue;
        }
        if (covering &&
            columnTime(*covering, "captured_utc")
                    .addSecs(covering->value(QStringLiteral("duration_seconds")).toInt()) >
                captured)
            continue; // a second picture of a stretch that has one
        // No earlier sample, or one that ended before the capture, gives a new 5-minute sample
        // starting at the capture time, with an id derived from the screenshot ref.
        s.id = seedId(QStringLiteral("activity-shot:%1").arg(s.screenshotRef));
        s.capturedUtc = captured;
        s.durationSeconds = 300;
        store.record(s);
    }
}

} // namespace sim
