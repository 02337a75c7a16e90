#pragma once
// Times that scripts, logs and files can sort and compare: ISO 8601 in UTC, whatever the machine's
// time zone and locale.
#include <cstdint>
#include <string>

namespace korvan::text {

// Milliseconds since 1970-01-01 UTC as "2026-12-17T07:30:12Z", or with `withMilliseconds` as
// "2026-12-17T07:30:12.345Z". A time before 1970 still has a millisecond part of 0..999.
std::string UtcTimestamp(std::int64_t unixMs, bool withMilliseconds);

}  // namespace korvan::text
