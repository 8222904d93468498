#include "workspace/workspace_rules.h"

#include "shell/design/short_duration.h"

#include <QStringList>

#include <algorithm>

#include <cmath>

namespace workspace_rules {

namespace {

const QString consentQuote = QStringLiteral("Trust creates freedom to do great work together.");
const QString stepsQuote = QStringLiteral("Small consistent steps build extraordinary results.");
const QString wavingHand = QStringLiteral("\U0001F44B");

const QString temporaryMissing = QStringLiteral("Enter the temporary password you were given.");
const QString newTooShort = QStringLiteral("Your new password must be at least 12 characters.");
const QString passwordsDiffer = QStringLiteral("The two passwords do not match.");

const QString breakOverTitle = QStringLiteral("Your break is over its planned time");
const QString onBreakTitle = QStringLiteral("You are on a break");

} // namespace

const QList<Page> &pages()
{
    static const QList<Page> table{
        {QStringLiteral("overview"), QStringLiteral("Overview"), QStringLiteral("dashboard")},
        {QStringLiteral("activity"), QStringLiteral("My Activity"), QStringLiteral("insights")},
        {QStringLiteral("messages"), QStringLiteral("Messages"), QStringLiteral("chat")},
        {QStringLiteral("schedule"), QStringLiteral("Schedule"), QStringLiteral("calendar_month")},
        {QStringLiteral("consent"), QStringLiteral("Consent & Privacy"), QStringLiteral("shield")},
        {QStringLiteral("profile"), QStringLiteral("Profile"), QStringLiteral("person")},
    };
    return table;
}

std::optional<Page> pageFor(const QString &id)
{
    for (const Page &page : pages())
        if (page.id == id)
            return page;
    return std::nullopt;
}

QString quoteFor(const QString &pageId)
{
    return pageId == QLatin1String("consent") ? consentQuote : stepsQuote;
}

QString titleFor(const QString &pageId, const QString &displayName)
{
    if (pageId == QLatin1String("overview")) {
        const QStringList words = displayName.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return QStringLiteral("Hi ") + wavingHand;
        return QStringLiteral("Hi, ") + words.first() + u' ' + wavingHand;
    }
    const std::optional<Page> page = pageFor(pageId);
    return page ? page->label : QString();
}

QString longDate(const QLocale &locale, const QDate &day)
{
    return locale.toString(day, QStringLiteral("dddd, MMMM d"));
}

const QList<PaletteEntry> &paletteEntries()
{
    static const QList<PaletteEntry> table = [] {
        QList<PaletteEntry> entries;
        for (const Page &page : pages())
            entries.append({page.label, QStringLiteral("Page"), page.id, {}, page.label});
        const auto add = [&entries](const char *label, const char *hint, const char *page,
                                    const char *focus, const char *keywords) {
            entries.append({QString::fromUtf8(label), QString::fromUtf8(hint),
                            QString::fromUtf8(page), QString::fromUtf8(focus),
                            QString::fromUtf8(keywords)});
        };
        add("Take a break", "Schedule", "schedule", "", "break pause rest timer");
        add("Work calendar", "Schedule", "schedule", "", "calendar days worked month");
        add("Top applications", "My Activity", "activity", "",
            "apps applications productivity time tracked");
        add("Message an administrator", "Messages", "messages", "ws-composer",
            "chat support help admin file emoji");
        add("Withdraw or grant consent", "Consent & Privacy", "consent", "",
            "privacy audio microphone remote control consent");
        add("Change password", "Profile", "profile", "ws-current-password", "password security");
        add("Upload photo", "Profile", "profile", "", "avatar photo picture");
        add("Edit name, job title or phone", "Profile", "profile", "ws-name",
            "name job title phone profile");
        return entries;
    }();
    return table;
}

QList<PaletteEntry> matchPalette(const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return paletteEntries().mid(0, pages().size());
    QList<PaletteEntry> matches;
    for (const PaletteEntry &entry : paletteEntries()) {
        const QString haystack =
            (entry.label + u' ' + entry.hint + u' ' + entry.keywords).toLower();
        if (haystack.contains(needle))
            matches.append(entry);
        if (matches.size() == paletteLimit)
            break;
    }
    return matches;
}

QString noMatchText(const QString &query)
{
    return QStringLiteral("Nothing matches \u201C") + query + QStringLiteral("\u201D.");
}

QString badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString navigationName(const QString &label, int count)
{
    if (count <= 0)
        return label;
    return label + QStringLiteral(" (") + QString::number(count) + QStringLiteral(" unread)");
}

std::optional<BellItem> messagesItem(int unread)
{
    if (unread <= 0)
        return std::nullopt;
    BellItem item;
    item.kind = QStringLiteral("messages");
    item.title = QString::number(unread) +
                 (unread == 1 ? QStringLiteral(" new reply") : QStringLiteral(" new replies")) +
                 QStringLiteral(" from your administrators");
    item.detail = QStringLiteral("Open Messages to read them.");
    item.page = QStringLiteral("messages");
    item.urgent = true;
    return item;
}

BellItem breakItem(const QDateTime &start, double plannedMinutes, const QDateTime &now)
{
    const double elapsed = double(start.msecsTo(now)) / 1000.0;
    const bool over = elapsed > plannedMinutes * 60.0;
    const QString planned = QString::number(std::llround(plannedMinutes));
    BellItem item;
    item.kind = QStringLiteral("break");
    item.page = QStringLiteral("schedule");
    item.urgent = over;
    if (over) {
        item.title = breakOverTitle;
        item.detail = formatShortDuration(elapsed) + QStringLiteral(" so far · planned ") +
                      planned + QStringLiteral(" min. Open Schedule to end it.");
    } else {
        item.title = onBreakTitle;
        item.detail = formatShortDuration(elapsed) + QStringLiteral(" of ") + planned +
                      QStringLiteral(" min · screen keeps recording");
    }
    return item;
}

int urgentCount(const QList<BellItem> &items)
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const BellItem &item) { return item.urgent; }));
}

QString bellLabel(const QList<BellItem> &items)
{
    const int urgent = urgentCount(items);
    if (urgent > 0)
        return QStringLiteral("Status, ") + QString::number(urgent) +
               QStringLiteral(" needs attention");
    if (!items.isEmpty())
        return QStringLiteral("Status, ") + QString::number(items.size()) +
               (items.size() > 1 ? QStringLiteral(" updates") : QStringLiteral(" update"));
    return QStringLiteral("Status");
}

QString firstLoginProblem(const QString &temporary, const QString &fresh, const QString &confirm)
{
    if (temporary.isEmpty())
        return temporaryMissing;
    if (fresh.size() < minimumPasswordLength)
        return newTooShort;
    if (fresh != confirm)
        return passwordsDiffer;
    return {};
}

} // namespace workspace_rules
