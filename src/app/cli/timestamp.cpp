/*
 * Gives the wall-clock time in Unix milliseconds and formats it as UTC text with milliseconds
 * through text::UtcTimestamp.
 */
#include "cli/timestamp.hpp"

#include <chrono>

#include "text/utc_time.hpp"

namespace korvan::cli {

std::int64_t WallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string IsoTimestamp(std::int64_t unixMs) { return text::UtcTimestamp(unixMs, true); }

}  // namespace korvan::cli
