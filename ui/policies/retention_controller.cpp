/*
 * Edits the data retention policies for recordings and screenshots. RetentionController loads one
 * overview object and hands it to its two RetentionSection children, each of which takes its own
 * policy, storage and last-run parts and resets its editable controls from the stored policy. A
 * section's save sends a PUT; a 409 answer carrying an impact object is held as a pending impact
 * that QML must either confirm, which resends with confirmImmediateDeletion, or drop through
 * keepCurrent. Capability changes are forwarded to both sections so canSave is read again, and a
 * successful save emits saved and reloads the overview, which rebuilds both sections.
 */
#include "policies/retention_controller.h"

#include "core/api_call.h"
#include "core/api_error.h"
#include "core/service_times.h"
#include "core/tasks.h"
#include "media/media_panel.h"
#include "media/screenshot_rules.h"
#include "policies/settings_catalogue.h"
#include "policies/settings_log.h"
#include "policies/settings_rules.h"
#include "shell/capability_set.h"
#include "shell/design/format_bytes.h"

#include <QJsonDocument>
#include <QVariantMap>

#include <cmath>

namespace {

const QString loadFailure = QStringLiteral("Failed to load retention settings.");
const QString saveFailure = QStringLiteral("Failed to save the retention policy.");
const QString noticeFallback = QStringLiteral("Failed to save.");
const QString customText = QStringLiteral("Custom…");
const QString manageKey = QStringLiteral("ManageDataRetention");

double number(const QJsonObject &object, QLatin1StringView key)
{
    // Missing, non-numeric, infinite, NaN, zero and negative values all read as 0. Example:
    // "hours": -5 gives 0.
    const double value = object.value(key).toDouble();
    return std::isfinite(value) && value > 0 ? value : 0;
}

QString capitalised(const QString &text)
{
    // Only the first character is upper-cased: "recordings" becomes "Recordings".
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1);
}

} // namespace

// The owner is both the QObject parent and the back-pointer through which the section reads the
// locale, the API client and the manage permission.
RetentionSection::RetentionSection(RetentionController *owner, QString kind)
    : QObject(owner)
    , m_owner(owner)
    , m_kind(std::move(kind))
{}

QString RetentionSection::title() const
{
    return capitalised(m_kind);
}

QString RetentionSection::storageText() const
{
    // The count is truncated to an integer. Example: count 12 gives "12 stored · " followed by the
    // formatted size.
    return QStringLiteral("%1 stored · %2")
        .arg(qint64(number(m_storage, QLatin1String("count"))))
        .arg(formatBytes(number(m_storage, QLatin1String("bytes"))));
}

QString RetentionSection::infoText() const
{
    // Empty until the first successful overview has been applied.
    if (!m_loaded)
        return {};
    const QLocale &locale = m_owner->locale();
    QString text;
    const QDateTime updated = service_times::parseUtc(m_policy.value(QLatin1String("updatedUtc")));
    // isDefault takes precedence over the update time; with neither, the text says nothing about
    // when the policy changed.
    if (m_policy.value(QLatin1String("isDefault")).toBool())
        text += QStringLiteral("Using the default policy. ");
    else if (updated.isValid())
        text += QStringLiteral("Last changed %1. ")
                    .arg(screenshot_rules::localDateTime(updated, locale));
    const QDateTime ran = service_times::parseUtc(m_lastRun.value(QLatin1String("utc")));
    // A missing or unparsable run time counts as no cleanup having run yet.
    if (!m_lastRun.isEmpty() && ran.isValid()) {
        text += QStringLiteral("Last cleanup %1: %2 removed")
                    .arg(screenshot_rules::localDateTime(ran, locale))
                    .arg(qint64(number(m_lastRun, QLatin1String("removed"))));
        const double bytes = number(m_lastRun, QLatin1String("bytes"));
        // Zero bytes removed leaves out the size in parentheses.
        if (bytes > 0)
            text += QStringLiteral(" (%1)").arg(formatBytes(bytes));
        text += QStringLiteral(". ");
    } else {
        text += QStringLiteral("No cleanup has run yet. ");
    }
    // m_sweepMinutes is 0 when the overview lacks the interval, which gives "every 0 minutes".
    text += QStringLiteral("Cleanup runs every %1 minutes and removes both the record and the "
                           "stored file — but only files already saved to an admin computer by "
                           "the VeltraTeam desktop app. Anything not yet saved stays on the "
                           "server.")
                .arg(m_sweepMinutes);
    return text;
}

void RetentionSection::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

QVariantList RetentionSection::periodChoices() const
{
    QVariantList list;
    for (const settings_catalogue::PeriodPreset &preset : settings_catalogue::periodPresets())
        list.append(QVariantMap{{QStringLiteral("value"), preset.hours},
                                {QStringLiteral("text"), preset.label}});
    // The custom choice comes after every preset, with value -1; its index equals the number of
    // presets, which is what custom() tests.
    list.append(QVariantMap{{QStringLiteral("value"), -1}, {QStringLiteral("text"), customText}});
    return list;
}

void RetentionSection::setPeriodIndex(int index)
{
    // Valid indexes run from 0 up to the number of presets inclusive, the last one being the
    // custom choice; anything outside that is ignored silently.
    if (m_periodIndex == index || index < 0 || index > settings_catalogue::periodPresets().size())
        return;
    m_periodIndex = index;
    emit changed();
}

bool RetentionSection::custom() const
{
    return m_periodIndex >= settings_catalogue::periodPresets().size();
}

void RetentionSection::setCustomNumber(const QString &text)
{
    if (m_customNumber == text)
        return;
    m_customNumber = text;
    emit changed();
}

void RetentionSection::setCustomUnit(int unit)
{
    if (m_customUnit == unit)
        return;
    m_customUnit = unit;
    emit changed();
}

std::optional<int> RetentionSection::periodHours() const
{
    // A preset index goes to the rules as is; -1 tells them to parse the custom number in the
    // chosen unit using the owner's locale. Unit 1 means days and any other value hours. An empty
    // result means the period is not valid.
    return settings_rules::periodHours(custom() ? -1 : m_periodIndex, m_customNumber,
                                       m_customUnit == 1 ? settings_rules::PeriodUnit::Days
                                                         : settings_rules::PeriodUnit::Hours,
                                       m_owner->locale());
}

bool RetentionSection::canSave() const
{
    // No save before the overview is loaded, without the permission, during a save, or while an
    // impact awaits a decision.
    if (!m_loaded || !m_owner->canManage() || m_saving || m_impact)
        return false;
    const std::optional<int> hours = periodHours();
    if (!hours)
        return false;
    // Saving is offered for a real change, or whenever the stored policy is marked as default,
    // even if nothing changed. Example: stored enabled for 720 hours with the controls the same
    // and isDefault false gives false.
    return m_enabled != m_policy.value(QLatin1String("enabled")).toBool() ||
           *hours != qRound(number(m_policy, QLatin1String("hours"))) ||
           m_policy.value(QLatin1String("isDefault")).toBool();
}

QString RetentionSection::impactCountText() const
{
    // Example: an impact count of 42 in the recordings section gives "42 recordings".
    return m_impact ? QStringLiteral("%1 %2").arg(m_impact->count).arg(m_kind) : QString();
}

QString RetentionSection::impactText() const
{
    if (!m_impact)
        return {};
    // An estimated impact puts "about " before the size; the period text is the impact's hours,
    // not the current controls.
    return QStringLiteral(" (%1%2) are already older than %3. They will be permanently deleted "
                          "by the next cleanup, within %4 minutes of saving.")
        .arg(m_impact->estimated ? QStringLiteral("about ") : QString(),
             formatBytes(m_impact->bytes), MediaPanel::retentionPeriod(m_impact->hours))
        .arg(m_sweepMinutes);
}

QString RetentionSection::confirmText() const
{
    return m_impact ? QStringLiteral("Save and delete %1").arg(m_impact->count) : QString();
}

void RetentionSection::setNotice(const QString &tone, const QString &text)
{
    m_noticeTone = tone;
    m_noticeText = text;
    emit noticeChanged();
}

void RetentionSection::dismissNotice()
{
    // An empty tone and text clear the notice.
    setNotice(QString(), QString());
}

void RetentionSection::save()
{
    tasks::start(this, saveNow(false), lcSettings(), "save a retention policy");
}

void RetentionSection::keepCurrent()
{
    // Ignored when no impact is pending or a save is in flight; restore also discards the impact.
    if (!m_impact || m_saving)
        return;
    restore(); // the controls show the policy that stays
}

void RetentionSection::confirm()
{
    if (!m_impact)
        return;
    tasks::start(this, saveNow(true), lcSettings(), "confirm a retention policy");
}

QCoro::Task<> RetentionSection::saveNow(bool confirmed)
{
    // Returns silently when a save is in flight or the permission is missing.
    if (m_saving || !m_owner->canManage())
        co_return;
    bool enabled = m_enabled;
    int hours = 0;
    // A confirmed save resends the values recorded with the impact, not the current controls, so
    // it applies exactly the change whose deletions were shown.
    if (confirmed) {
        if (!m_impact)
            co_return;
        enabled = m_impact->enabled;
        hours = m_impact->hours;
    } else {
        if (!canSave())
            co_return;
        // canSave has just checked that periodHours has a value, so the dereference is valid here.
        hours = *periodHours();
    }
    const QPointer<RetentionSection> self(this);
    m_saving = true;
    dismissNotice();
    // Emitted so the saving state and canSave update while the request is out.
    emit changed();
    const QJsonObject body{{QStringLiteral("enabled"), enabled},
                           {QStringLiteral("hours"), hours},
                           {QStringLiteral("confirmImmediateDeletion"), confirmed}};
    QString failure;
    std::optional<Impact> impact;
    try {
        QCoro::Task<ApiResponse> request =
            callService(m_owner->api(), QStringLiteral("/api/data-retention/") + m_kind,
                        RequestOptions::json("PUT", body), saveFailure, true);
        co_await std::move(request);
    } catch (const ApiError &error) {
        const QJsonObject answer = error.cause().toObject();
        const QJsonValue found = answer.value(QLatin1String("impact"));
        // Only an unconfirmed save turns a 409 with an impact object into a pending impact; a 409
        // on a confirmed save, and every other error, becomes failure text.
        if (error.status() == 409 && found.isObject() && !confirmed) {
            const QJsonObject i = found.toObject();
            // The hours and enabled values recorded are the ones just sent, which confirm later
            // resends unchanged.
            impact = Impact{qint64(number(i, QLatin1String("eligibleCount"))),
                            number(i, QLatin1String("eligibleBytes")),
                            i.value(QLatin1String("bytesEstimated")).toBool(), hours, enabled};
        } else {
            failure = error.message().trimmed().isEmpty() ? noticeFallback : error.message();
        }
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? noticeFallback : error.message();
    }
    if (!self)
        co_return;
    m_saving = false;
    // With an impact pending, the controls keep their edited values and no notice is shown until
    // the user decides.
    if (impact) {
        m_impact = impact;
        emit changed();
        co_return;
    }
    if (!failure.isEmpty()) {
        // Nothing was stored: the controls go back to the stored policy.
        restore();
        setNotice(QStringLiteral("error"), failure);
        co_return;
    }
    // The save went through, so any earlier impact no longer applies.
    m_impact.reset();
    emit changed();
    const QString period = MediaPanel::retentionPeriod(hours);
    // Example: screenshots enabled for 720 hours gives "Saved. Screenshots older than <period
    // text> are removed…".
    setNotice(QStringLiteral("success"),
              enabled ? QStringLiteral("Saved. %1 older than %2 are removed from the server once "
                                       "an admin computer has saved them.")
                            .arg(title(), period)
                      : QStringLiteral("Saved. Automatic deletion of %1 is off.").arg(m_kind));
    // saved is emitted before the reload starts, so listeners hear of it before the new overview
    // arrives.
    emit m_owner->saved();
    // The reload rebuilds both sections, which resets their controls from the newly stored
    // policies.
    QCoro::Task<> reading = m_owner->load();
    co_await std::move(reading);
}

void RetentionSection::rebuild(const QJsonObject &overview)
{
    // Any kind other than "recordings" reads the screenshot storage and run keys.
    const bool recordings = m_kind == QLatin1String("recordings");
    m_policy = overview.value(m_kind).toObject();
    m_storage = overview
                    .value(recordings ? QLatin1String("recordingStorage")
                                      : QLatin1String("screenshotStorage"))
                    .toObject();
    m_lastRun = overview
                    .value(recordings ? QLatin1String("lastRecordingsRun")
                                      : QLatin1String("lastScreenshotsRun"))
                    .toObject();
    // Truncated to an integer; a missing or non-positive interval becomes 0.
    m_sweepMinutes = int(number(overview, QLatin1String("sweepIntervalMinutes")));
    m_loaded = true;
    // restore resets the controls, drops any pending impact and emits changed.
    restore();
}

void RetentionSection::restore()
{
    m_enabled = m_policy.value(QLatin1String("enabled")).toBool();
    const int hours = qRound(number(m_policy, QLatin1String("hours")));
    // When no preset matches the stored hours, presetIndex is negative and the custom entry is
    // chosen, with the number and unit the rules give.
    const settings_rules::PeriodChoice choice = settings_rules::initialPeriod(hours);
    m_periodIndex = choice.presetIndex >= 0 ? choice.presetIndex
                                            : int(settings_catalogue::periodPresets().size());
    m_customNumber = settings_rules::showNumber(choice.number, m_owner->locale());
    // The unit is encoded as 1 for days and 0 for hours, the same encoding periodHours reads back.
    m_customUnit = choice.unit == settings_rules::PeriodUnit::Days ? 1 : 0;
    m_impact.reset();
    emit changed();
}

RetentionController::RetentionController(QObject *parent)
    : QObject(parent)
    , m_recordings(new RetentionSection(this, QStringLiteral("recordings")))
    , m_screenshots(new RetentionSection(this, QStringLiteral("screenshots")))
{}

RetentionController::~RetentionController() = default;

ApiClient *RetentionController::api() const
{
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void RetentionController::setCapabilities(CapabilitySet *set)
{
    if (m_capabilities == set)
        return;
    if (m_capabilities)
        disconnect(m_capabilities, nullptr, this, nullptr);
    m_capabilities = set;
    if (set) {
        // canManage feeds each section's canSave, so a change in the set also notifies both
        // sections.
        connect(set, &CapabilitySet::changed, this, &RetentionController::capabilitiesChanged);
        connect(set, &CapabilitySet::changed, m_recordings, &RetentionSection::changed);
        connect(set, &CapabilitySet::changed, m_screenshots, &RetentionSection::changed);
        // Asked so the set's capabilities are loaded and canManage can turn true once they arrive.
        set->ensureLoaded();
    }
    // Emitted even when the set is null, so bindings that depend on the permission are read again.
    emit capabilitiesChanged();
    emit m_recordings->changed();
    emit m_screenshots->changed();
}

void RetentionController::setOnlyKind(const QString &kind)
{
    if (m_onlyKind == kind)
        return;
    m_onlyKind = kind;
    emit sectionsChanged();
}

QStringList RetentionController::kinds() const
{
    // Any other value, including empty, shows both kinds in the order recordings, screenshots.
    if (m_onlyKind == QLatin1String("recordings") || m_onlyKind == QLatin1String("screenshots"))
        return {m_onlyKind};
    return {QStringLiteral("recordings"), QStringLiteral("screenshots")};
}

RetentionSection *RetentionController::section(const QString &kind) const
{
    // Any kind other than "screenshots", including an unknown one, gives the recordings section.
    return kind == QLatin1String("screenshots") ? m_screenshots : m_recordings;
}

bool RetentionController::canManage() const
{
    // Without a capability set, managing is refused.
    return m_capabilities && m_capabilities->has(manageKey);
}

QString RetentionController::viewOnlyText() const
{
    return QStringLiteral("You can view these policies. Changing them requires the “Manage data "
                          "retention” permission.");
}

QString RetentionController::pendingText() const
{
    const qint64 pending = qint64(number(m_overview, QLatin1String("pendingStorageDeletions")));
    // Empty before the first load or when nothing is queued. Example: 3 pending with 1 failing
    // gives "3 stored file(s) (<size>) are queued for removal; 1 failed and will be retried
    // automatically."
    if (!m_loaded || pending <= 0)
        return {};
    const qint64 failing = qint64(number(m_overview, QLatin1String("failingStorageDeletions")));
    QString text = QStringLiteral("%1 stored file(s) (%2) are queued for removal")
                       .arg(pending)
                       .arg(formatBytes(number(m_overview, QLatin1String("pendingStorageBytes"))));
    if (failing > 0)
        text += QStringLiteral("; %1 failed and will be retried automatically.").arg(failing);
    else
        text += QLatin1Char('.');
    return text;
}

bool RetentionController::pendingFailing() const
{
    // True only after a load with both counts positive, matching the failing branch of
    // pendingText.
    return m_loaded && number(m_overview, QLatin1String("pendingStorageDeletions")) > 0 &&
           number(m_overview, QLatin1String("failingStorageDeletions")) > 0;
}

void RetentionController::reload()
{
    tasks::start(this, load(), lcSettings(), "load the retention overview");
}

QCoro::Task<> RetentionController::load()
{
    // A fresh generation for each load; a false guard after the await drops the results of a load
    // that has been overtaken.
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    emit loadChanged();
    QString failure;
    QJsonObject overview;
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), QStringLiteral("/api/data-retention"), {}, loadFailure, true);
        const ApiResponse response = co_await std::move(request);
        overview = jsonObject(response, loadFailure);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? loadFailure : error.message();
    }
    if (!guard)
        co_return;
    m_loading = false;
    // On failure the earlier overview and both sections stay as they were; only the error text
    // changes.
    if (!failure.isEmpty()) {
        m_loadError = failure;
        emit loadChanged();
        co_return;
    }
    m_loadError.clear();
    // The overview is stored and both sections rebuilt before loadChanged, so listeners see
    // consistent state.
    m_overview = overview;
    m_loaded = true;
    m_recordings->rebuild(overview);
    m_screenshots->rebuild(overview);
    emit loadChanged();
}
