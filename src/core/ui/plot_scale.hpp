#pragma once
// Axis ticks and their texts for the program's plots: round values (1, 2 or 5 times a power of
// ten) on a value axis, round times (seconds, minutes, hours) on a time axis, so that a few
// ticks with short labels cover the range drawn.
#include <cstdint>
#include <string>
#include <vector>

namespace korvan::ui {

// The smallest round step (1, 2 or 5 times a power of ten, at least `least`) that puts at most
// `most` steps into `span`.
std::int64_t RoundStep(std::int64_t span, int most, std::int64_t least = 1);
// The smallest time step in seconds (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6,
// 12 h; whole days) of at least `least` seconds that puts at most `most` steps into `span` seconds.
std::int64_t TimeStep(std::int64_t span, int most, std::int64_t least = 1);
// The multiples of `step` from lo to hi, both included.
std::vector<std::int64_t> Ticks(std::int64_t lo, std::int64_t hi, std::int64_t step);

// Tenths as text: one decimal ("-12.5") or, without, rounded to a whole number ("-13").
std::string TenthsText(std::int64_t tenths, bool decimal);
// Minutes as hours and minutes: "0:05", "12:30", "100:00".
std::string HoursMinutes(std::int64_t minutes);
// A time of day in seconds as "h:mm:ss", or "h:mm" without seconds.
std::string ClockText(std::int64_t secondOfDay, bool withSeconds);

}  // namespace korvan::ui
