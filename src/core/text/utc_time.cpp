/*
 * Formats a millisecond Unix time as UTC text through the standard chrono calendar types, with no
 * time zone or locale involved.
 */
#include "text/utc_time.hpp"

#include <chrono>
#include <cstdio>

namespace korvan::text {

std::string UtcTimestamp(std::int64_t unixMs, bool withMilliseconds) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(unixMs)};
    // floor rounds toward the past, not toward zero: -1 ms becomes 1969-12-31 with a time of day
    // of 23:59:59.999, never a negative clock.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{time - day};
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                                static_cast<int>(clock.seconds().count()));
    std::string out(text, static_cast<std::size_t>(n));
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(clock.subseconds().count()));
        out += text;
    }
    return out + "Z";
}

}  // namespace korvan::text
