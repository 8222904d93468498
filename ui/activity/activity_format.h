#pragma once

#include <QString>

// The three ways the activity views write a length of time. They differ on purpose: the
// analytics page rounds to minutes, the activity list counts seconds, the daily report drops
// the seconds and leaves a zero part out.
namespace activity {

// Analytics page: rounded to whole minutes first, then split, so a remainder never reads 60:
// "2h 5m", "45m"; "<1m" for a positive time up to half a minute, "0m" for none.
QString analyticsDuration(double seconds);

// Activity list: whole seconds, never below 0: "1h 2m", "3m 4s", "5s".
QString sampleDuration(double seconds);

// Daily report: whole seconds, never below 0, then whole hours and whole remaining minutes:
// "1h 1m", "1h", "59m"; anything under a minute reads "0m".
QString reportDuration(double seconds);

} // namespace activity
