#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

// Local calendar days as the date fields show and read them. A day travels between C++ and QML
// as its ISO text ("2025-03-04", empty for none): QML turns a QDate into a JavaScript Date at
// the start of the day in UTC, which is another day west of Greenwich.
namespace date_rules {

// The day of a text typed by the user: the locale's short format (with a two- or four-digit
// year; a two-digit year is in this century) or ISO yyyy-MM-dd. Invalid when it is neither.
QDate parse(const QString &text, const QLocale &locale);
// The day in the locale's short format with a four-digit year ("3/4/2025"); empty when invalid.
QString shortText(QDate date, const QLocale &locale);
// The weekday and the month in full, the day and the year ("Tuesday, March 4, 2025").
QString longText(QDate date, const QLocale &locale);

// What a field makes of the typed text: its day, or the error to show (and no day). An empty
// text is no day and no error. `minimum` and `maximum` may be invalid (no bound).
struct Reading
{
    QDate date;
    QString error;
};
Reading read(const QString &text, QDate minimum, QDate maximum, const QLocale &locale);

// The six weeks shown for a month, starting on the locale's first day of the week.
QList<QDate> monthGrid(int year, int month, const QLocale &locale);

} // namespace date_rules

// The rules above for QML (singleton `Dates`), in the application's locale.
class DateRules : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Dates)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Today's local day as ISO text.
    Q_INVOKABLE static QString today();
    Q_INVOKABLE static QString shortText(const QString &iso);
    Q_INVOKABLE static QString longText(const QString &iso);
    // The day of the typed text (ISO), empty when it is none or out of bounds.
    Q_INVOKABLE static QString readDay(const QString &text, const QString &minimumIso,
                                       const QString &maximumIso);
    // The error to show for the typed text, empty when it is a good day or empty.
    Q_INVOKABLE static QString readError(const QString &text, const QString &minimumIso,
                                         const QString &maximumIso);
    // A month is named by its first day (ISO). The month of a day (today's for no day).
    Q_INVOKABLE static QString monthOf(const QString &iso);
    // The month `delta` months after the month of `monthIso`.
    Q_INVOKABLE static QString addMonths(const QString &monthIso, int delta);
    // "March 2025".
    Q_INVOKABLE static QString monthTitle(const QString &monthIso);
    // The short weekday names in the grid's order.
    Q_INVOKABLE static QStringList weekdayNames();
    // The 42 days (ISO) shown for the month.
    Q_INVOKABLE static QStringList monthDays(const QString &monthIso);
    // The day of the month of an ISO day (0 for none).
    Q_INVOKABLE static int dayNumber(const QString &iso);
    // The ISO day `days` days later (earlier when negative); empty for no day.
    Q_INVOKABLE static QString addDays(const QString &iso, int days);
    // Whether the ISO day lies within the bounds (empty bounds are open).
    Q_INVOKABLE static bool within(const QString &iso, const QString &minimumIso,
                                   const QString &maximumIso);
};

// A From/To pair of local days (a date range filter). Each may be empty. The range is active
// when both are set and From ≤ To; it then covers local midnight at the start of From up to
// local midnight at the start of the day after To. The pair never holds From after To: setting
// one across the other is refused (the date fields already refuse such a day, with their error).
//
//     DateRange { id: range }
//     DateField { label: "From"; date: range.from; maximumDate: range.to
//                 onPicked: iso => range.setFrom(iso) }
class DateRange : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString from READ fromText NOTIFY changed)
    Q_PROPERTY(QString to READ toText NOTIFY changed)
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
    // ISO-8601 UTC times of the active range; empty when it is not active.
    Q_PROPERTY(QString fromUtc READ fromUtc NOTIFY changed)
    Q_PROPERTY(QString toUtc READ toUtc NOTIFY changed)

public:
    explicit DateRange(QObject *parent = nullptr);

    // The zone whose midnights bound the range: the system's unless a test sets one.
    void setTimeZone(const QTimeZone &zone);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    QString fromText() const;
    QString toText() const;
    bool isActive() const;
    bool isEmpty() const { return !m_from.isValid() && !m_to.isValid(); }
    QDateTime fromUtcTime() const;
    QDateTime toUtcTime() const;
    QString fromUtc() const;
    QString toUtc() const;

    // False (and nothing changes) for a text that is no ISO day, or a day across the other end.
    // An empty text clears that end.
    Q_INVOKABLE bool setFrom(const QString &iso);
    Q_INVOKABLE bool setTo(const QString &iso);
    bool setFrom(QDate date);
    bool setTo(QDate date);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    QDate m_from;
    QDate m_to;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};
