// The run report on a clock the test sets, read in UTC.
#include "run/run.h"

#include "machine/machine.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "simulator_test_support.h"

namespace {

// The clock's next reading, shared by every test in this file. `report` sets it to the stop time
// before `run_report_put` reads the clock.
CalendarTime clock_reading;
CalendarTime fixed_clock() { return clock_reading; }

class RunReport : public testing::Test {
   protected:
    void SetUp() override {
        // The report's date comes from local time. Fixing the zone at UTC keeps, for example,
        // 23:59:50 on 31 December from landing on another day on a host in a different zone.
        setenv("TZ", "UTC", 1);
        tzset();
        state_->clock = fixed_clock;
    }
    // The report for a run from `start` to `stop`.
    std::string report(CalendarTime start, CalendarTime stop, std::int64_t instructions) {
        // Only the start is stored; the stop reaches the report through `fixed_clock`, as it would
        // from a real clock.
        state_->simstart = start;
        clock_reading = stop;
        state_->instcount = instructions;
        run_report_put(*state_, "Simulation Completed after");
        return console_text(*state_);
    }
    std::unique_ptr<SimulatorState> state_ = state_new();
};

TEST_F(RunReport, PrintsCountElapsedTimeAndDate) {
    const std::int64_t start = fixture::utc_seconds(2026, 12, 6, 14, 5, 9);
    EXPECT_EQ(report({start, 0}, {start + 12, 345678900}, 1234),
              "Quenmark-NT-R: Simulation Completed after 1234 instructions,\n"
              "Quenmark-NT-R: time elapsed: 12.345678900s on 6-DEC-2026.\n");
    EXPECT_EQ(state_->year, 2026);
    EXPECT_EQ(state_->month, 12);
    EXPECT_EQ(state_->day, 6);
    // The elapsed time is kept in nanoseconds: 12 s and 345678900 ns give 12 × 10^9 + 345678900 =
    // 12345678900.
    EXPECT_EQ(state_->stop, 12345678900);
    EXPECT_EQ(state_->simstop.seconds, start + 12);
}

TEST_F(RunReport, FractionAlwaysHasNineDigits) {
    struct Case {
        CalendarTime start, stop;
        const char* elapsed;
    };
    const std::int64_t t = fixture::utc_seconds(2025, 3, 17, 8, 0, 0);
    // For the borrow case, seconds differ by 1 and nanoseconds by 100000000 − 900000000 =
    // −800000000, so the result is 0 s and 200000000 ns. A non-negative elapsed time gets a
    // leading space where a negative one gets its minus sign.
    const Case cases[] = {
        {{t, 0}, {t, 0}, " 0.000000000"},
        {{t, 0}, {t + 3, 7}, " 3.000000007"},
        {{t, 900000000}, {t + 1, 100000000}, " 0.200000000"},  // borrow from the seconds
        {{t, 0}, {t + 3600, 500000000}, " 3600.500000000"},
        {{t + 5, 0}, {t + 3, 500000000}, "-1.500000000"},  // the clock was set back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Each case gets a fresh state, so the console holds only this case's report. The clock
        // must then be set again.
        state_ = state_new();
        state_->clock = fixed_clock;
        EXPECT_EQ(report(c.start, c.stop, 0),
                  "Quenmark-NT-R: Simulation Completed after 0 instructions,\n"
                  "Quenmark-NT-R: time elapsed:" +
                      std::string(c.elapsed) + "s on 17-MAR-2025.\n");
    }
}

TEST_F(RunReport, RunAcrossMidnightReportsTheSecondDay) {
    const std::int64_t start = fixture::utc_seconds(2026, 12, 31, 23, 59, 50);
    const std::int64_t stop = fixture::utc_seconds(2027, 1, 1, 0, 0, 10);
    // The date printed is the stop's day, not the start's.
    EXPECT_EQ(report({start, 250000000}, {stop, 250000000}, 7),
              "Quenmark-NT-R: Simulation Completed after 7 instructions,\n"
              "Quenmark-NT-R: time elapsed: 20.000000000s on 1-JAN-2027.\n");
}

TEST_F(RunReport, HeadlineIsTheCallersText) {
    state_->simstart = {0, 0};
    clock_reading = {86400 * 40, 0};  // 10 February 1970
    state_->instcount = 0;
    run_report_put(*state_, "Simulation EMERGENCY stopped after");
    EXPECT_EQ(console_text(*state_),
              "Quenmark-NT-R: Simulation EMERGENCY stopped after 0 instructions,\n"
              "Quenmark-NT-R: time elapsed: 3456000.000000000s on 10-FEB-1970.\n");
}

TEST(MonthName, NamesEveryMonth) {
    const char* const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int month = 1; month <= 12; ++month) {
        // `month_name` takes months numbered from 1.
        EXPECT_EQ(month_name(month), names[month - 1]) << "month " << month;
    }
}

}  // namespace
