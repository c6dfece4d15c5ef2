#pragma once
// The date and time helpers of the long commands and the importers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"
#include "util/date.h"

namespace tarabuk {

// One part of the current local date and time, by a short name
// ("Rok", "Mesiac", "Den", "Hod", "Min", "Sec", "Ms...", "Mil...").
std::uint16_t TimePart(std::string_view name, const Clock& clock = SystemClock());

// Time of day in seconds: hour * 3600 + minute * 60 + second.
std::int32_t TimeOfDaySeconds(const Clock& clock = SystemClock());

// The remaining-time text of the progress panel. start is the time of day in
// seconds when the command began; a command that has passed midnight since
// then is measured across it.
std::string RemainingTimeText(std::string current, std::int32_t start, std::int32_t total,
                              std::int32_t done, const Clock& clock = SystemClock());

// The date of a mail "Date:" header value as short date text, or the empty
// text when the header holds no readable date (empty value, impossible year).
std::string MailDateText(std::string_view dateText);

// The local date and time of a moment in seconds since 1970-01-01 UTC, in
// the zone of the system; empty outside years 1-9999.
std::optional<LocalDateTime> UnixTimeToLocal(std::int64_t seconds);

// A date from a day and month that may lie outside their ranges; empty when
// no attempt gives a valid date.
std::optional<Date> SafeEncodeDate(std::int32_t day, std::int32_t month, std::int32_t year);

}  // namespace tarabuk
