// The local clock and the calendar: the run report's date and the time stamp's reading.
#include <time.h>

#include <string>
#include <string_view>

#include "machine.h"

// A clock function set in the state, when there is one, replaces the system's real-time clock, so
// every reading comes from it instead.
CalendarTime clock_now(const SimulatorState& state) {
    if (state.clock != nullptr) return state.clock();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, now.tv_nsec};
}

LocalDate local_date_of(const CalendarTime& time) {
    const time_t seconds = static_cast<time_t>(time.seconds);
    tm parts{};
    localtime_r(&seconds, &parts);
    // Years and months become calendar numbers, and the last field counts seconds since local
    // midnight: 13:05:10 gives 13 * 3600 + 5 * 60 + 10 = 47110.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec};
}

std::string month_name(int month) {
    static constexpr std::string_view names = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    // Takes the month as 1 to 12, each name three letters long: month 3 starts at (3 - 1) * 3 = 6,
    // giving "MAR".
    return std::string(names.substr(static_cast<std::size_t>(month - 1) * 3, 3));
}

