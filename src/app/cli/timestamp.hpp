#pragma once
// Times that scripts and logs can sort and compare: ISO 8601 in UTC with milliseconds
// ("2026-12-17T02:41:12.345Z"), whatever the machine's time zone and locale.
#include <cstdint>
#include <string>

namespace korvan::cli {

// Milliseconds since 1970-01-01 UTC now.
std::int64_t WallClockMs();
// `unixMs` as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string IsoTimestamp(std::int64_t unixMs);

}  // namespace korvan::cli
