/*
 * Backs an activity list for QML. It loads the workstation list once, keeps one workstation
 * selected, and loads one page of samples for that workstation and a category. The constructor
 * defers start() to the event loop. loadWorkstations ends in goTo(1), and goTo, setVmId and
 * setCategory all reload through refresh and loadSamples. Each load bumps its own generation
 * counter and writes no state when its tasks::Guard tests false after the await. A single error
 * text is shared: a workstation failure outlives later sample loads and is cleared only by a
 * successful workstation load.
 */
#include "activity/activity_samples_controller.h"

#include "activity/activity_format.h"
#include "activity/activity_log.h"
#include "activity/analytics_rules.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"

#include <QLocale>
#include <QTimer>

namespace {

const QString vmsFailure = QStringLiteral("Failed to load VMs.");
const QString samplesFailure = QStringLiteral("Failed to load activity.");
const QString screenshotFailure = QStringLiteral("Failed to load the screenshot.");
// Prefixed to the screenshot path to form an image-provider URL for QML.
const QString pictureScheme = QStringLiteral("image://service/");
// Shown in place of empty fields.
const QString none = QStringLiteral("—");

QString failureText(const UserError &error, const QString &fallback)
{
    // A blank or whitespace-only message falls back to the given text. Otherwise the message is
    // returned untrimmed.
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

} // namespace

ActivitySamplesController::ActivitySamplesController(QObject *parent)
    : QObject(parent)
{
    // Deferring lets the creator configure the object first. start() is skipped if
    // loadWorkstations has already set m_started.
    QTimer::singleShot(0, this, [this] {
        if (!m_started)
            start();
    });
}

ActivitySamplesController::~ActivitySamplesController() = default;

Services *ActivitySamplesController::services() const
{
    // A services object that was set explicitly takes precedence over the one found through
    // Services::of.
    return m_services ? m_services.data() : Services::of(this);
}

ApiClient *ActivitySamplesController::api() const
{
    Services *given = services();
    return given ? given->api() : nullptr;
}

void ActivitySamplesController::setError(const QString &text)
{
    // The signal is emitted only on a real change.
    if (m_error == text)
        return;
    m_error = text;
    emit errorTextChanged();
}

void ActivitySamplesController::start()
{
    tasks::start(this, loadWorkstations(), lcActivity(), "load the workstations");
}

QCoro::Task<> ActivitySamplesController::loadWorkstations()
{
    m_started = true;
    const tasks::Guard guard(this, ++m_workstationsGeneration);
    QList<analytics::Workstation> answer;
    QString failure;
    try {
        QCoro::Task<QList<analytics::Workstation>> request = analytics::workstations(api());
        answer = co_await std::move(request);
    } catch (const UserError &error) {
        failure = failureText(error, vmsFailure);
    }
    // A false guard means this result is dropped without touching any state.
    if (!guard)
        co_return;
    // On failure the previous list and selection are kept, and no samples are loaded.
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    QVariantList list;
    bool chosenListed = false;
    for (const analytics::Workstation &w : answer) {
        list.append(QVariantMap{{QStringLiteral("value"), w.id},
                                {QStringLiteral("text"), analytics::sampleWorkstationLabel(
                                                             w.name, w.employeeName, w.vmCode)}});
        chosenListed = chosenListed || w.id == m_vmId;
    }
    m_workstations = list;
    m_workstationsLoaded = true;
    // Only the workstation-failure text is cleared here. A sample or screenshot error stays.
    if (m_error == vmsFailure)
        setError(QString());
    emit workstationsChanged();
    // When the chosen workstation is not in the new list, the first one is selected, or none when
    // the list is empty. With none selected, loadSamples then clears the samples.
    if (!chosenListed) {
        m_vmId = answer.isEmpty() ? QString() : answer.first().id;
        emit vmIdChanged();
    }
    // Samples are reloaded even when the selection did not change.
    goTo(1);
}

void ActivitySamplesController::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    emit vmIdChanged();
    goTo(1);
}

QVariantList ActivitySamplesController::categories() const
{
    // "All" carries an empty value, so choosing it sets m_category to the empty string passed on
    // to analytics::samples.
    QVariantList list{QVariantMap{{QStringLiteral("value"), QString()},
                                  {QStringLiteral("text"), QStringLiteral("All")},
                                  {QStringLiteral("tone"), QStringLiteral("primary")}}};
    for (const char *category : {"Productive", "Neutral", "Unproductive", "Unknown"}) {
        const QString value = QString::fromLatin1(category);
        list.append(QVariantMap{{QStringLiteral("value"), value},
                                {QStringLiteral("text"), value},
                                {QStringLiteral("tone"), analytics::categoryTone(value)}});
    }
    return list;
}

void ActivitySamplesController::setCategory(const QString &category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit categoryChanged();
    goTo(1);
}

void ActivitySamplesController::goTo(int page)
{
    // Page 0 or a negative page becomes 1.
    m_page = qMax(1, page);
    refresh();
}

void ActivitySamplesController::refresh()
{
    tasks::start(this, loadSamples(), lcActivity(), "load the activity samples");
}

void ActivitySamplesController::previous()
{
    if (canPrevious())
        goTo(m_page - 1);
}

bool ActivitySamplesController::canNext() const
{
    // The page is widened to 64 bits before multiplying. A page exactly filling the total, such as
    // page 2 with twice the page size, has no next page. Nothing is offered while a page is
    // loading.
    return !m_loading && qint64(m_page) * analytics::samplesPageSize < m_total;
}

void ActivitySamplesController::next()
{
    if (canNext())
        goTo(m_page + 1);
}

QCoro::Task<> ActivitySamplesController::loadSamples()
{
    const tasks::Guard guard(this, ++m_samplesGeneration);
    // With no workstation, the samples are cleared at once without a request.
    if (m_vmId.isEmpty()) {
        // No workstation (none enrolled, or their list failed): nothing to list.
        m_loading = false;
        m_samples.clear();
        m_total = 0;
        emit samplesChanged();
        co_return;
    }
    // Loading is signalled before the await, which also disables next().
    m_loading = true;
    emit samplesChanged();
    analytics::SamplesPage answer;
    QString failure;
    try {
        QCoro::Task<analytics::SamplesPage> request =
            analytics::samples(api(), m_vmId, m_category, m_page);
        answer = co_await std::move(request);
    } catch (const UserError &error) {
        failure = failureText(error, samplesFailure);
    }
    if (!guard)
        co_return;
    // A failure clears the samples and total. A success clears any error except the workstation
    // failure.
    m_loading = false;
    if (!failure.isEmpty()) {
        m_samples.clear();
        m_total = 0;
        setError(failure);
    } else {
        m_samples = std::move(answer.items);
        m_total = answer.totalCount;
        if (m_error != vmsFailure)
            setError(QString());
    }
    emit samplesChanged();
}

QVariantList ActivitySamplesController::rows() const
{
    QVariantList list;
    list.reserve(m_samples.size());
    // The default locale formats the times, after converting them to local time.
    const QLocale locale;
    for (const analytics::Sample &s : m_samples) {
        const bool link = analytics::isWebLink(s.url);
        // The window column prefers the URL, then the window title, then the dash.
        QString window = s.url;
        if (window.isEmpty())
            window = s.windowTitle.isEmpty() ? none : s.windowTitle;
        list.append(QVariantMap{
            {QStringLiteral("id"), s.id},
            {QStringLiteral("timeText"),
             s.capturedUtc.isValid()
                 ? locale.toString(s.capturedUtc.toLocalTime(), QLocale::ShortFormat)
                 : none},
            {QStringLiteral("application"), s.applicationName.isEmpty() ? none : s.applicationName},
            {QStringLiteral("windowText"), window},
            {QStringLiteral("url"), s.url},
            {QStringLiteral("isLink"), link},
            {QStringLiteral("task"), s.taskLabel.isEmpty() ? none : s.taskLabel},
            {QStringLiteral("category"),
             s.category.isEmpty() ? QStringLiteral("Unknown") : s.category},
            {QStringLiteral("tone"), analytics::categoryTone(s.category)},
            {QStringLiteral("durationText"), activity::sampleDuration(s.durationSeconds)},
            {QStringLiteral("hasScreenshot"), !s.screenshotRef.isEmpty()}});
    }
    return list;
}

QString ActivitySamplesController::rangeText() const
{
    if (m_total <= 0)
        return {};
    // first is (page − 1) × page size + 1. If a page past the end comes back empty, last is first
    // − 1, and qMax makes the text read "first–first of total".
    const qint64 first = qint64(m_page - 1) * analytics::samplesPageSize + 1;
    const qint64 last = qMin(m_total, first + qint64(m_samples.size()) - 1);
    return QStringLiteral("%1–%2 of %3").arg(first).arg(qMax(first, last)).arg(m_total);
}

QUrl ActivitySamplesController::linkFor(const QString &url) const
{
    return analytics::webLink(url);
}

QString ActivitySamplesController::screenshotSource() const
{
    if (m_screenshotRef.isEmpty())
        return {};
    return pictureScheme + analytics::screenshotPath(m_screenshotRef);
}

void ActivitySamplesController::openScreenshot(int row)
{
    // Rows out of range and rows without a screenshot are ignored.
    if (row < 0 || row >= m_samples.size() || m_samples.at(row).screenshotRef.isEmpty())
        return;
    const analytics::Sample &s = m_samples.at(row);
    m_screenshotRef = s.screenshotRef;
    // The title uses the task label, then the application name, then a fixed text.
    m_screenshotTitle = !s.taskLabel.isEmpty()         ? s.taskLabel
                        : !s.applicationName.isEmpty() ? s.applicationName
                                                       : QStringLiteral("Task screenshot");
    emit screenshotChanged();
}

void ActivitySamplesController::closeScreenshot()
{
    // Closing when no screenshot is open emits nothing.
    if (m_screenshotRef.isEmpty())
        return;
    m_screenshotRef.clear();
    m_screenshotTitle.clear();
    emit screenshotChanged();
}

void ActivitySamplesController::screenshotFailed()
{
    closeScreenshot();
    // The error stays until a later successful sample load clears it.
    setError(screenshotFailure);
}
