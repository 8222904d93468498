// Activity of the workstations: the summary by category, one workstation's samples, the
// categorisation rules and the end-of-day reports.

#include "areas/activity/activity.h"
#include "areas/activity/activity_area.h"
#include "areas/activity/daily_reports.h"
#include "areas/fleet/fleet_guards.h"
#include "core/db/database.h"
#include "core/http/paging.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

// summary rejects a topApplications value above this with a 400.
constexpr int maxTopApplications = 50;
// Largest pageSize the sample list accepts; its default is 25.
constexpr int maxPageSize = 200;

// A key that is absent or only whitespace gives a null QString, so callers test isNull() for "not
// given".
QString queryValue(const QUrlQuery &query, const QString &key)
{
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    return value.isEmpty() ? QString() : value;
}

// The 400 with code validation_failed that the input checks here share.
ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// An optional ISO-8601 time of the query; unreadable is a 400.
QDateTime optionalTime(const QUrlQuery &query, const QString &key)
{
    // Absent or blank gives an invalid QDateTime, which listSamples treats as no bound; present
    // text must parse or requiredQueryTime fails.
    if (queryValue(query, key).isNull())
        return {};
    return requiredQueryTime(query, key);
}

QHttpServerResponse summary(SimContext &ctx, ApiRequest &r)
{
    const QUrlQuery query = r.query();
    const QDateTime from = requiredQueryTime(query, QStringLiteral("fromUtc"));
    const QDateTime to = requiredQueryTime(query, QStringLiteral("toUtc"));
    // Equal bounds pass and give an empty [from, to) range, so every total comes back 0.
    if (to < from)
        throw ApiFailure(Status::BadRequest, QStringLiteral("toUtc must not be before fromUtc."));
    // Default of 10 when the parameter is absent; 0 is allowed and skips the application query.
    int top = 10;
    if (const QString text = queryValue(query, QStringLiteral("topApplications")); !text.isNull()) {
        bool ok = false;
        // Text such as "5.5" or "ten" leaves ok false and gives a 400; "0" through "50" pass.
        top = text.toInt(&ok);
        if (!ok || top < 0 || top > maxTopApplications)
            throw invalid(QStringLiteral("topApplications must be a whole number from 0 to %1.")
                              .arg(maxTopApplications));
    }
    const FleetScope scope = FleetScope::of(r.requireAdmin().administrator);
    // A null vmId makes the totals cover the whole scope; a given one is resolved through
    // machineInScopeById and replaced by the id it returns.
    QString vmId = queryValue(query, QStringLiteral("vmId"));
    if (!vmId.isNull())
        vmId = machineInScopeById(ctx.db, r, vmId).id;

    ActivityStore activity(ctx.db);
    // Totals and top applications use the same scope, workstation and range, so the application
    // seconds come from the same samples as the category totals.
    const ActivityTotals totals = activity.totals(scope, vmId, from, to);
    QJsonArray apps;
    if (top > 0) {
        for (const auto &[name, seconds] : activity.topApplications(scope, vmId, from, to, top))
            apps.append(QJsonObject{{QStringLiteral("applicationName"), name},
                                    {QStringLiteral("totalSeconds"), seconds}});
    }
    // totalSeconds is the sum of the four category fields, e.g. 3600 + 600 + 300 + 0 = 4500.
    return http::json(QJsonObject{
        {QStringLiteral("fromUtc"), isoUtc(from)},
        {QStringLiteral("toUtc"), isoUtc(to)},
        {QStringLiteral("totalSeconds"), totals.total()},
        {QStringLiteral("productiveSeconds"), totals.productive},
        {QStringLiteral("neutralSeconds"), totals.neutral},
        {QStringLiteral("unproductiveSeconds"), totals.unproductive},
        {QStringLiteral("unknownSeconds"), totals.unknown},
        {QStringLiteral("topApplications"), apps},
    });
}

QHttpServerResponse listSamples(SimContext &ctx, ApiRequest &r)
{
    const QUrlQuery query = r.query();
    // Unlike the summary, this listing always needs one workstation.
    const QString vmId = queryValue(query, QStringLiteral("vmId"));
    if (vmId.isNull())
        throw invalid(QStringLiteral("vmId is required."));
    const FleetMachine machine = machineInScopeById(ctx.db, r, vmId);
    const QString category = queryValue(query, QStringLiteral("category"));
    // Unknown is accepted as a filter though no rule assigns it, because samples matching no rule
    // read as Unknown.
    if (!category.isNull() && !activity::isRuleCategory(category) && category != activity::unknown)
        throw invalid(
            QStringLiteral("category must be Productive, Neutral, Unproductive or Unknown."));
    const QDateTime from = optionalTime(query, QStringLiteral("fromUtc"));
    const QDateTime to = optionalTime(query, QStringLiteral("toUtc"));
    // Either bound may be missing; their order is checked only when both are given.
    if (from.isValid() && to.isValid() && to < from)
        throw invalid(QStringLiteral("toUtc must not be before fromUtc."));
    const Paging paging = pagingOf(query, 25, maxPageSize);
    // machine.id is the id the scoped lookup returned, not the raw query text.
    const ActivityPage page =
        ActivityStore(ctx.db).list(machine.id, category, from, to, paging.page, paging.pageSize);
    QJsonArray items;
    for (const ActivitySample &s : page.items)
        items.append(s.toJson());
    return http::json(QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("totalCount"), page.totalCount}});
}

QHttpServerResponse listRules(SimContext &ctx, ApiRequest &r)
{
    QJsonArray rules;
    // An administrator with no organisation passes '', which per the store means every rule.
    for (const CategoryRule &rule :
         ActivityStore(ctx.db).rules(r.requireAdmin().administrator.organizationId))
        rules.append(rule.toJson());
    return http::json(rules);
}

// Read-Only Monitors look at the rules; the other roles change them.
void requireRuleEditor(const ApiRequest &r)
{
    // Only super administrators and administrators pass; any other role gets a 403 with
    // read_only_access.
    const QString &role = r.requireAdmin().administrator.role;
    if (role != roles::superAdministrator && role != roles::administrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("A Read-Only Monitor cannot change categorisation rules."),
                         QStringLiteral("read_only_access"));
}

QHttpServerResponse addRule(SimContext &ctx, ApiRequest &r)
{
    requireRuleEditor(r);
    const QJsonObject body = r.jsonBody();
    CategoryRule rule;
    rule.field = jsonString(body, QStringLiteral("field"));
    if (!activity::isRuleField(rule.field))
        throw invalid(QStringLiteral("field must be Application, WindowTitle or Url."));
    // The pattern is trimmed before the length checks, so " a " counts as 1 character and is
    // rejected.
    rule.pattern = jsonString(body, QStringLiteral("pattern")).trimmed();
    if (rule.pattern.size() < 2)
        throw invalid(QStringLiteral("A pattern must be at least 2 characters."));
    if (rule.pattern.size() > 200)
        throw invalid(QStringLiteral("A pattern must be at most 200 characters."));
    rule.category = jsonString(body, QStringLiteral("category"));
    if (!activity::isRuleCategory(rule.category))
        throw invalid(QStringLiteral("category must be Productive, Neutral or Unproductive."));
    // Absent or null keeps the default priority 0.
    const QJsonValue priority = body.value(QStringLiteral("priority"));
    if (!priority.isUndefined() && !priority.isNull()) {
        // The fallback -1e12 is out of range. A fraction fails the integer test: 2.5 becomes
        // qint64 2, and 2.0 differs from 2.5.
        const double value = priority.toDouble(-1e12);
        if (!priority.isDouble() || value != double(qint64(value)) || value < -1000000 ||
            value > 1000000)
            throw invalid(
                QStringLiteral("priority must be a whole number from -1000000 to 1000000."));
        // Within ±1000000 the value fits an int.
        rule.priority = int(value);
    }
    // An administrator with no organisation gives an empty id, so the rule applies to every
    // workstation.
    rule.organizationId = r.requireAdmin().administrator.organizationId;
    // The creation time is the last tie-breaker between matching rules: the older rule wins.
    rule.createdUtc = ctx.clock.now();
    // Answers 201 with the rule as addRule returns it, including its id.
    return http::json(ActivityStore(ctx.db).addRule(rule).toJson(), Status::Created);
}

QHttpServerResponse deleteRule(SimContext &ctx, ApiRequest &r)
{
    requireRuleEditor(r);
    ActivityStore store(ctx.db);
    const QString organization = r.requireAdmin().administrator.organizationId;
    const auto rule = store.rule(r.param(QStringLiteral("id")));
    // Another organisation's rule is unknown to the caller.
    if (!rule || (!organization.isEmpty() && !rule->organizationId.isEmpty() &&
                  rule->organizationId != organization))
        throw ApiFailure(Status::NotFound, QStringLiteral("Rule not found."),
                         QStringLiteral("rule_not_found"));
    // Shared rules are visible to organisation administrators but cannot be deleted by them. An
    // administrator with no organisation passes both checks for any rule.
    if (!organization.isEmpty() && rule->organizationId.isEmpty())
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("This rule applies to every organisation; only an "
                                        "administrator tied to no organisation can delete it."),
                         QStringLiteral("shared_rule"));
    store.removeRule(rule->id);
    return http::noContent();
}

// A day as yyyy-MM-dd, not after today (UTC).
QDate reportDay(SimContext &ctx, const QString &text)
{
    // The pattern demands exactly four, two and two digits. isValid then rejects impossible days
    // such as a thirteenth month.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!shape.match(text).hasMatch() || !day.isValid())
        throw invalid(QStringLiteral("The day must be a date written as yyyy-MM-dd."));
    // Compared with the simulated clock's date; today itself is allowed.
    if (day > ctx.clock.now().date())
        throw invalid(QStringLiteral("The day must not be after today (UTC)."));
    return day;
}

QHttpServerResponse storedReport(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    const QDate day = reportDay(ctx, r.param(QStringLiteral("day")));
    // The stored report is only read here, so the answer is 404 until generateReport has run for
    // that workstation and day.
    const auto report = DailyReports(ctx.db).stored(machine.id, day);
    if (!report)
        throw ApiFailure(Status::NotFound, QStringLiteral("No report for this day yet."),
                         QStringLiteral("report_not_found"));
    return http::json(*report);
}

QHttpServerResponse generateReport(SimContext &ctx, ApiRequest &r)
{
    const FleetMachine machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    // Here the day comes from the body's "date" field, not from the path.
    const QDate day = reportDay(ctx, jsonString(r.jsonBody(), QStringLiteral("date")));
    return http::json(DailyReports(ctx.db).generate(machine, day, ctx.clock.now()));
}

// {"samples": [{"vmId", "capturedUtc", "durationSeconds", "applicationName", "windowTitle",
// "url", "taskLabel", "screenshotRef"}]} → {"ids": [...]}
QHttpServerResponse addSamples(SimContext &ctx, ApiRequest &r)
{
    // A missing or non-array "samples" gives an empty loop, and the answer is {"ids": []}.
    const QJsonArray samples = r.jsonBody().value(QStringLiteral("samples")).toArray();
    // The whole batch shares one transaction; any failing sample throws before commit() is
    // reached.
    Transaction transaction(ctx.db);
    ActivityStore store(ctx.db);
    QJsonArray ids;
    for (const QJsonValue &value : samples) {
        const QJsonObject o = value.toObject();
        ActivitySample s;
        s.vmId = jsonString(o, QStringLiteral("vmId"));
        // This public hook has no administrator, so the lookup is given a default-constructed
        // scope; an unknown vmId is a 404.
        if (!FleetStore(ctx.db).byId({}, s.vmId))
            throw ApiFailure(Status::NotFound, QStringLiteral("Virtual machine not found."),
                             QStringLiteral("vm_not_found"));
        const QString captured = jsonString(o, QStringLiteral("capturedUtc"));
        // A missing time defaults to one hour before the simulated now; text that fromIsoUtc
        // cannot read gives an invalid time and a 400.
        s.capturedUtc = captured.isNull() ? ctx.clock.now().addSecs(-3600) : fromIsoUtc(captured);
        if (!s.capturedUtc.isValid())
            throw invalid(QStringLiteral("capturedUtc must be an ISO-8601 time."));
        // 60 seconds when the field is absent or not a whole number.
        s.durationSeconds = o.value(QStringLiteral("durationSeconds")).toInt(60);
        s.applicationName = jsonString(o, QStringLiteral("applicationName"));
        // application_name is NOT NULL in the table, so a missing name gets a fixed placeholder.
        if (s.applicationName.isNull())
            s.applicationName = QStringLiteral("Test Application");
        s.windowTitle = jsonString(o, QStringLiteral("windowTitle"));
        s.url = jsonString(o, QStringLiteral("url"));
        s.taskLabel = jsonString(o, QStringLiteral("taskLabel"));
        s.screenshotRef = jsonString(o, QStringLiteral("screenshotRef"));
        // The id is left empty, so record assigns a new UUID and returns it.
        ids.append(store.record(s));
    }
    transaction.commit();
    return http::json(QJsonObject{{QStringLiteral("ids"), ids}});
}

} // namespace

void installActivityApi(Router &router, SimContext &ctx)
{
    // Every route needs an administrator; rule changes add a role check inside their handlers.
    router.add(Method::Get, QStringLiteral("/api/activity/summary"), Access::Administrator,
               [&ctx](ApiRequest &r) { return summary(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/activity"), Access::Administrator,
               [&ctx](ApiRequest &r) { return listSamples(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/activity-category-rules"), Access::Administrator,
               [&ctx](ApiRequest &r) { return listRules(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/activity-category-rules"), Access::Administrator,
               [&ctx](ApiRequest &r) { return addRule(ctx, r); });
    router.add(Method::Delete, QStringLiteral("/api/activity-category-rules/{id}"),
               Access::Administrator, [&ctx](ApiRequest &r) { return deleteRule(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/vms/{vmId}/reports/{day}"), Access::Administrator,
               [&ctx](ApiRequest &r) { return storedReport(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/vms/{vmId}/reports/generate"),
               Access::Administrator, [&ctx](ApiRequest &r) { return generateReport(ctx, r); });
}

void installActivityTestHooks(Router &router, SimContext &ctx, const QString &samplesPath)
{
    // Public, at a path the caller chooses, so tests can feed agent samples without signing in.
    router.add(Method::Post, samplesPath, Access::Public,
               [&ctx](ApiRequest &r) { return addSamples(ctx, r); });
}

} // namespace sim
