/*
 * Backs the rules editor. Each load, add and delete runs as a coroutine started by tasks::start,
 * and the fallible awaits sit in try blocks that catch UserError and turn it into one error text.
 * A load reads the rules into m_rules. An add or delete sets busy, calls the service, and on
 * success goes through changed(), which empties the pattern, emits rulesEdited and awaits a fresh
 * load. The form fields live here between calls, and canAdd combines the role, busy and the
 * pattern length.
 */
#include "activity/category_rules_controller.h"

#include "activity/activity_log.h"
#include "activity/analytics_rules.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"

#include <QTimer>

namespace {

const QString rulesFailure = QStringLiteral("Failed to load categorisation rules.");
const QString addFailure = QStringLiteral("Failed to create the rule.");
const QString deleteFailure = QStringLiteral("Failed to delete the rule.");
const QString tooShort = QStringLiteral("A pattern must be at least 2 characters.");

QVariantMap choice(const QString &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// Uses the fallback when the error's message is empty or only whitespace.
QString failureText(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

} // namespace

CategoryRulesController::CategoryRulesController(QObject *parent)
    : QObject(parent)
{
    // Runs on the next event loop turn, so setters called just after construction (services, role)
    // take effect before the first load. The check skips it when a load has already started or
    // finished.
    QTimer::singleShot(0, this, [this] {
        if (!m_loaded && !m_loading)
            reload();
    });
}

CategoryRulesController::~CategoryRulesController() = default;

Services *CategoryRulesController::services() const
{
    // Services given through setServices win; otherwise they are looked up from this object.
    return m_services ? m_services.data() : Services::of(this);
}

ApiClient *CategoryRulesController::api() const
{
    Services *given = services();
    return given ? given->api() : nullptr;
}

void CategoryRulesController::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged();
}

bool CategoryRulesController::canChange() const
{
    // An exact, case-sensitive match on the role key; any other role, including an empty one,
    // cannot change rules.
    return m_role == QLatin1String("SuperAdministrator") ||
           m_role == QLatin1String("Administrator");
}

QVariantList CategoryRulesController::rules() const
{
    QVariantList list;
    list.reserve(m_rules.size());
    for (const analytics::Rule &rule : m_rules) {
        list.append(QVariantMap{
            {QStringLiteral("id"), rule.id},
            {QStringLiteral("field"), rule.field},
            {QStringLiteral("fieldLabel"), analytics::fieldLabel(rule.field)},
            {QStringLiteral("pattern"), rule.pattern},
            {QStringLiteral("category"), rule.category},
            {QStringLiteral("tone"), analytics::categoryTone(rule.category)},
            {QStringLiteral("priorityText"), QStringLiteral("priority %1").arg(rule.priority)},
            {QStringLiteral("deleteLabel"), QStringLiteral("Delete rule ") + rule.pattern}});
    }
    return list;
}

QVariantList CategoryRulesController::fields() const
{
    QVariantList list;
    // The same three field keys, each paired with the label analytics::fieldLabel gives it.
    for (const char *field : {"Application", "WindowTitle", "Url"}) {
        const QString value = QString::fromLatin1(field);
        list.append(choice(value, analytics::fieldLabel(value)));
    }
    return list;
}

QVariantList CategoryRulesController::categories() const
{
    QVariantList list;
    // Value and text are the same key.
    for (const char *category : {"Productive", "Neutral", "Unproductive"})
        list.append(choice(QString::fromLatin1(category), QString::fromLatin1(category)));
    return list;
}

void CategoryRulesController::setField(const QString &field)
{
    if (m_field == field)
        return;
    m_field = field;
    emit formChanged();
}

QString CategoryRulesController::placeholder() const
{
    return analytics::fieldPlaceholder(m_field);
}

void CategoryRulesController::setPattern(const QString &pattern)
{
    if (m_pattern == pattern)
        return;
    m_pattern = pattern;
    // Only clears the message once the pattern is long enough. A still-short pattern keeps an
    // earlier message, and typing never sets one; only addNow does.
    if (analytics::patternLongEnough(pattern))
        m_patternError.clear();
    emit formChanged();
}

void CategoryRulesController::setCategory(const QString &category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit formChanged();
}

void CategoryRulesController::setPriorityText(const QString &text)
{
    if (m_priorityText == text)
        return;
    m_priorityText = text;
    emit formChanged();
}

bool CategoryRulesController::canAdd() const
{
    // Reads the pattern as typed, untrimmed.
    return canChange() && !m_busy && analytics::patternLongEnough(m_pattern);
}

void CategoryRulesController::setError(const QString &text)
{
    if (m_error == text)
        return;
    m_error = text;
    emit errorTextChanged();
}

void CategoryRulesController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
    // canAdd depends on busy, so its notifier has to fire too.
    emit formChanged(); // canAdd
}

void CategoryRulesController::reload()
{
    tasks::start(this, load(), lcActivity(), "load the categorisation rules");
}

void CategoryRulesController::add()
{
    tasks::start(this, addNow(), lcActivity(), "add a categorisation rule");
}

void CategoryRulesController::remove(const QString &ruleId)
{
    tasks::start(this, removeNow(ruleId), lcActivity(), "delete a categorisation rule");
}

QCoro::Task<> CategoryRulesController::load()
{
    // Each load takes a new generation number before its first await, and the guard is tested
    // after the await, so an older load's answer is dropped.
    const tasks::Guard guard(this, ++m_loadGeneration);
    m_loading = true;
    // Emitted before the request so the loading property updates while it waits.
    emit rulesChanged();
    QString failure;
    QList<analytics::Rule> answer;
    try {
        QCoro::Task<QList<analytics::Rule>> request = analytics::rules(api());
        answer = co_await std::move(request);
    } catch (const UserError &error) {
        failure = failureText(error, rulesFailure);
    }
    // A superseded load leaves m_loading and the rules to the newer one.
    if (!guard)
        co_return;
    m_loading = false;
    if (failure.isEmpty()) {
        m_rules = std::move(answer);
        m_loaded = true;
        setError(QString());
    } else {
        // A failed load keeps the earlier rules and leaves loaded as it was.
        setError(failure);
    }
    emit rulesChanged();
}

QCoro::Task<> CategoryRulesController::addNow()
{
    // Checked again here because QML can call add() while a change is running or for a role that
    // may not change rules.
    if (!canChange() || m_busy)
        co_return;
    if (!analytics::patternLongEnough(m_pattern)) {
        m_patternError = tooShort;
        emit formChanged();
        co_return;
    }
    // The object can be destroyed while the request is awaited; self is checked before touching
    // members afterwards.
    const QPointer<CategoryRulesController> self(this);
    // The form is read before the await, so edits made while saving do not change what is sent.
    // Only the pattern is trimmed.
    const analytics::NewRule rule{m_field, m_pattern.trimmed(), m_category,
                                  analytics::parsePriority(m_priorityText)};
    setBusy(true);
    setError(QString());
    QString failure;
    try {
        QCoro::Task<> request = analytics::addRule(api(), rule);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = failureText(error, addFailure);
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        // Neither the pattern nor the rules are touched on failure.
        setError(failure); // the form stays as it was
        co_return;
    }
    QCoro::Task<> after = changed();
    // Awaiting the reload means a caller awaiting addNow sees the new rules.
    co_await std::move(after);
}

// ruleId is taken by value so the coroutine frame keeps its own copy across the await.
QCoro::Task<> CategoryRulesController::removeNow(QString ruleId)
{
    if (!canChange() || m_busy)
        co_return;
    const QPointer<CategoryRulesController> self(this);
    setBusy(true);
    setError(QString());
    QString failure;
    try {
        QCoro::Task<> request = analytics::deleteRule(api(), ruleId);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = failureText(error, deleteFailure);
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    QCoro::Task<> after = changed();
    co_await std::move(after);
}

QCoro::Task<> CategoryRulesController::changed()
{
    m_pattern.clear();
    m_patternError.clear();
    // Emitted before the reload starts, so the cleared form and the page's summary reload do not
    // wait for the rules.
    emit formChanged();
    emit rulesEdited();
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}
