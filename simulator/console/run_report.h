// Start-up, the run report and the calendar helpers it needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../simulator_state.h"

struct LocalDate {
    std::int32_t year = 0, month = 0, day = 0;
    std::int64_t seconds_since_midnight = 0;  // whole seconds
};

LocalDate local_date_of(const CalendarTime& time);

// "JAN" to "DEC" for the months 1 to 12.
std::string month_name(int month);

// The two report lines: the headline with the instruction count, then the time elapsed.
void run_report_put(SimulatorState& state, std::string_view headline);

// The elapsed time as the report writes it: sign or blank, seconds, and nine decimal places.
std::string elapsed_image(std::int64_t nanoseconds);

// Start-up after the state exists: clears the store, announces the version, loads the store
// images, opens the command file and starts the run clock.
void start_up(SimulatorState& state);
