// SPDX-License-Identifier: GPL-3.0-or-later
// What evaluate() costs, measured against one warm ICU
// SimpleDateFormat::format call (the yardstick). Goals: a warm call (the same
// Berlin day again, as on every tick) at most 0.25 yardsticks, a cold one (a
// new day) at most 20.
//
// The cache of a SchoolClock keeps the last day it evaluated, so the cold
// runs step to a different day of the same kind on every iteration: each
// call misses the cache and computes the day afresh.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "calendarfile.h"
#include "instants.h"
#include "schoolclock.h"

using namespace std::chrono_literals;

namespace {

const SchoolClock& shipped()
{
    static const SchoolClock clock(loadCalendarFile(KLINGELWERK_BENCH_CALENDAR).holidays);
    return clock;
}

// Days of one kind, each at the given time: school days with a lesson, the
// first mornings of the summer holidays, Saturdays, and school days outside
// the calendar's coverage.
std::vector<Instant> lessons()
{
    std::vector<Instant> r;
    const SchoolClock& c = shipped();
    for (Instant d = berlinAt(2026, 1, 1, 10, 0); r.size() < 200; d = c.addDays(d, 1))
        if (!c.whyFree(d)) r.push_back(d);
    return r;
}

std::vector<Instant> summerMornings()
{
    std::vector<Instant> r;
    for (const Holiday& h : shipped().holidays())
        if (h.name == "Sommerferien")
            r.push_back(berlinAt(std::stoi(h.start.substr(0, 4)), std::stoi(h.start.substr(5, 2)),
                                 std::stoi(h.start.substr(8, 2)), 8, 0));
    return r;
}

std::vector<Instant> saturdays()
{
    std::vector<Instant> r;
    for (Instant d = berlinAt(2026, 1, 3, 11, 0); r.size() < 200; d = shipped().addDays(d, 7))
        r.push_back(d);
    return r;
}

std::vector<Instant> outside()
{
    std::vector<Instant> r;
    const SchoolClock& c = shipped();
    for (Instant d = berlinAt(2031, 1, 6, 10, 0); r.size() < 200; d = c.addDays(d, 1))
        if (!c.whyFree(d)) r.push_back(d);
    return r;
}

void BM_Yardstick_FormatHHmm(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat f(icu::UnicodeString(u"HHmm"), icu::Locale("de_DE"), status);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Berlin"));
    f.setTimeZone(*zone);
    UDate ms = 1781510400000.0;  // 2026-06-15
    for (auto _ : state) {
        icu::UnicodeString out;
        f.format(ms, out);
        benchmark::DoNotOptimize(out);
        ms += 1000;
    }
}
BENCHMARK(BM_Yardstick_FormatHHmm);

// The same day again and again, a second later each time, as the ticking
// display asks.
void warm(benchmark::State& state, Instant start)
{
    const SchoolClock& clock = shipped();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.evaluate(start + std::chrono::seconds(i)));
        i = (i + 1) % 600;
    }
}

void cold(benchmark::State& state, const std::vector<Instant>& days)
{
    const SchoolClock& clock = shipped();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.evaluate(days[i]));
        i = (i + 1) % days.size();
    }
}

void BM_EvaluateWarm_Lesson(benchmark::State& s)
{
    warm(s, berlinAt(2026, 6, 15, 10, 0));
}
void BM_EvaluateWarm_SummerFirstMorning(benchmark::State& s)
{
    warm(s, berlinAt(2026, 7, 2, 8, 0));
}
void BM_EvaluateWarm_Saturday(benchmark::State& s)
{
    warm(s, berlinAt(2026, 6, 13, 11, 0));
}
void BM_EvaluateWarm_Outside(benchmark::State& s)
{
    warm(s, berlinAt(2031, 1, 6, 10, 0));
}
void BM_EvaluateCold_Lesson(benchmark::State& s)
{
    cold(s, lessons());
}
void BM_EvaluateCold_SummerFirstMorning(benchmark::State& s)
{
    cold(s, summerMornings());
}
void BM_EvaluateCold_Saturday(benchmark::State& s)
{
    cold(s, saturdays());
}
void BM_EvaluateCold_Outside(benchmark::State& s)
{
    cold(s, outside());
}
BENCHMARK(BM_EvaluateWarm_Lesson);
BENCHMARK(BM_EvaluateWarm_SummerFirstMorning);
BENCHMARK(BM_EvaluateWarm_Saturday);
BENCHMARK(BM_EvaluateWarm_Outside);
BENCHMARK(BM_EvaluateCold_Lesson);
BENCHMARK(BM_EvaluateCold_SummerFirstMorning);
BENCHMARK(BM_EvaluateCold_Saturday);
BENCHMARK(BM_EvaluateCold_Outside);

// A calendar of `size` entries: the shipped ones first, then one-day entries
// outside the shipped window (a hostile file's worth, every tenth date
// written as no real date), so that every answer inside the window stays
// the shipped one and only the size of the searches differs.
const std::vector<Holiday>& calendarOf(std::size_t size)
{
    static std::map<std::size_t, std::vector<Holiday>> made;
    std::vector<Holiday>& list = made[size];
    if (!list.empty()) return list;
    list = shipped().holidays();
    for (std::size_t i = 0; list.size() < size; ++i) {
        const int year = i % 2 ? 1950 + static_cast<int>(i % 75) : 2031 + static_cast<int>(i % 69);
        char day[16];
        std::snprintf(day, sizeof day, i % 10 == 9 ? "%d-%d-%d" : "%04d-%02d-%02d", year,
                      static_cast<int>(1 + i / 2 % 12), static_cast<int>(1 + i / 24 % 28));
        list.push_back({i % 3 ? "Brückentag" : "Sommerferien", day, day});
    }
    return list;
}

void BM_BuildClock(benchmark::State& state)
{
    const auto& list = calendarOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const SchoolClock clock(list);
        benchmark::DoNotOptimize(clock);
    }
}
BENCHMARK(BM_BuildClock)->Arg(37)->Arg(20'000)->Unit(benchmark::kMicrosecond);

// A new school day on every call, as in the cold runs above.
void BM_EvaluateColdEntries(benchmark::State& state)
{
    const SchoolClock clock(calendarOf(static_cast<std::size_t>(state.range(0))));
    const std::vector<Instant> days = lessons();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.evaluate(days[i]));
        i = (i + 1) % days.size();
    }
}
BENCHMARK(BM_EvaluateColdEntries)->Arg(37)->Arg(20'000);

// The next school day from the first morning of the summer holidays: the
// longest walk over holidays.
void BM_NextStartEntries(benchmark::State& state)
{
    const SchoolClock clock(calendarOf(static_cast<std::size_t>(state.range(0))));
    const std::vector<Instant> days = summerMornings();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.nextStart(days[i]));
        i = (i + 1) % days.size();
    }
}
BENCHMARK(BM_NextStartEntries)->Arg(37)->Arg(20'000);

// The console report, followed by each evaluate figure as a multiple of the
// yardstick and whether it meets its goal.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                ns_[r.benchmark_name()] = r.GetAdjustedRealTime();  // in ns, the default unit
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto yard = ns_.find("BM_Yardstick_FormatHHmm");
        if (yard == ns_.end() || yard->second <= 0) return;
        std::printf("\nyardstick: %.1f ns per SimpleDateFormat::format\n", yard->second);
        for (const auto& [name, ns] : ns_) {
            const bool isWarm = name.find("Warm") != std::string::npos;
            if (!isWarm && name.find("Cold") == std::string::npos) continue;
            const double ratio = ns / yard->second;
            const double goal = isWarm ? 0.25 : 20.0;
            std::printf("%-40s %9.1f ns  %6.3f x  (goal <= %g: %s)\n", name.c_str(), ns, ratio,
                        goal, ratio <= goal ? "met" : "MISSED");
        }
        // A hostile calendar must not make a new day dearer: 20,000 entries
        // at most 1.5 times the cost of the shipped 37. Building the clock
        // only grows as n log n; its figure is shown for the record.
        std::printf("\n");
        for (const char* name :
             {"BM_BuildClock", "BM_EvaluateColdEntries", "BM_NextStartEntries"}) {
            const auto small = ns_.find(std::string(name) + "/37");
            const auto big = ns_.find(std::string(name) + "/20000");
            if (small == ns_.end() || big == ns_.end() || small->second <= 0) continue;
            const double ratio = big->second / small->second;
            if (std::string_view(name) == "BM_BuildClock")
                std::printf("%-40s %6.1f x the 37 entries' cost\n", name, ratio);
            else
                std::printf("%-40s %6.3f x the 37 entries' cost  (goal <= 1.5: %s)\n", name, ratio,
                            ratio <= 1.5 ? "met" : "MISSED");
        }
    }

private:
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

namespace {

// A school with a week of its own: a short Friday plan, a plan of blocks
// and 200 special days (one a week, alternately one day and three, some
// ending early), over five years of coverage.
SchoolPlan weekPlan()
{
    SchoolPlan p;
    std::vector<Slot> shortDay(p.periods.begin(), p.periods.begin() + 5);
    p.plans = {
        {"Kurz", shortDay},
        {"Block", {{"Block 1", 480, 570}, {"Pause", 570, 590, true}, {"Block 2", 590, 680}}}};
    p.weekdays = {"", "", "", "", "Kurz"};
    p.eveEnds = {{"Sommerferien", 630}, {"Weihnachtsferien", 675}, {"Osterferien", 630}};
    p.coverageStart = "2026-01-01";
    p.coverageEnd = "2030-12-31";
    const SchoolClock plain;
    Instant d = berlinAt(2026, 1, 7, 12, 0);
    for (int i = 0; i < 200; ++i, d = plain.addDays(d, 7)) {
        SpecialDay s{"Tag " + std::to_string(i), plain.dayKey(d), plain.dayKey(d), std::nullopt,
                     std::nullopt};
        if (i % 2) s.end = plain.dayKey(plain.addDays(d, 2));
        if (i % 3 == 0) s.plan = "Block";
        if (i % 5 == 0 && !s.plan) s.endAfter = 520;
        p.specialDays.push_back(std::move(s));
    }
    return p;
}

const SchoolClock& weekClock()
{
    static const SchoolClock clock(loadCalendarFile(KLINGELWERK_BENCH_CALENDAR).holidays,
                                   weekPlan());
    return clock;
}

// The yardstick is BM_EvaluateWarm_Lesson of the same run.
void BM_EvaluateWarm_LessonWithWeekPlans(benchmark::State& state)
{
    const SchoolClock& clock = weekClock();
    const Instant start = berlinAt(2026, 6, 15, 10, 0);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.evaluate(start + std::chrono::seconds(i)));
        i = (i + 1) % 600;
    }
}
BENCHMARK(BM_EvaluateWarm_LessonWithWeekPlans);

void BM_EvaluateWarm_FridayWithWeekPlans(benchmark::State& state)
{
    const SchoolClock& clock = weekClock();
    const Instant start = berlinAt(2026, 6, 19, 9, 0);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.evaluate(start + std::chrono::seconds(i)));
        i = (i + 1) % 600;
    }
}
BENCHMARK(BM_EvaluateWarm_FridayWithWeekPlans);

// Goal: under 50 ms for the five years.
void BM_EndTimeProblems_FiveYears(benchmark::State& state)
{
    const SchoolClock& clock = weekClock();
    for (auto _ : state) benchmark::DoNotOptimize(clock.endTimeProblems());
}
BENCHMARK(BM_EndTimeProblems_FiveYears)->Unit(benchmark::kMillisecond);

}  // namespace
