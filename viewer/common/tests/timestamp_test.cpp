/*
 * These tests fix the arithmetic and the text forms of time stamps and time spans. A stamp is an
 * unsigned count of 100 ns ticks from the start of 1601, while callers mostly pass milliseconds
 * from the Unix epoch, so many checks concern the shift between the two and its limits. Spans are
 * signed ticks and truncate toward zero. Calendar fields and texts are local time, so those tests
 * set a zone through TzGuard before they convert. The last calendar test pins the error each
 * getter raises for a stamp that has no local time.
 */
#include "NmTimeStamp/TimeStamp.h"
#include "tz_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using NmTimeStamp::CmTimeError;
using NmTimeStamp::CmTimeSpan;
using NmTimeStamp::CmTimeStamp;
using testing::StartsWith;

TEST(TimeStampRange, EdgesOfTheMillisecondRange) {
    const CmTimeStamp smallest(CmTimeStamp::kMinMilliseconds);
    EXPECT_EQ(smallest.GetValue(), 0u);
    EXPECT_EQ(smallest.GetAsMilliseconds(), -11644473600000LL);

    // The last millisecond whose ticks fit 64 bits: with the shift it is 1844674407370955, times
    // 10000 gives 18446744073709550000, and the maximum is 18446744073709551615. One millisecond
    // more would overflow.
    const CmTimeStamp largest(1833029933770955LL);
    EXPECT_EQ(largest.GetValue(), (1833029933770955ULL + 11644473600000ULL) * 10000ULL);
    EXPECT_EQ(largest.GetAsMilliseconds(), 1833029933770955LL);

    // One step past either end, then the extremes of the type, where adding the shift before
    // checking the range could itself overflow.
    for (std::int64_t outside : {std::int64_t{-11644473600001LL}, std::int64_t{1833029933770956LL}, std::int64_t{INT64_MIN}, std::int64_t{INT64_MAX}}) {
        try {
            CmTimeStamp stamp(static_cast<std::int64_t>(outside));
            FAIL() << outside << " accepted";
        } catch (const CmTimeError& error) {
            EXPECT_EQ(error.GetCode(), 0);
            EXPECT_EQ(error.GetMessage(), "Error initializing time stamp. Invalid number of milliseconds given!");
            EXPECT_THAT(error.GetLocation(),
                        StartsWith("NmTimeStamp::CmTimeStamp::CmTimeStamp (line posix/TimeStamp-OSD.cpp, "));
            EXPECT_EQ(error.GetNested(), nullptr);
        }
    }
}

TEST(TimeStampValue, DefaultIsTheUnixEpoch) {
    const CmTimeStamp stamp;
    // The 11644473600000 ms from 1601 to 1970, times 10000 ticks.
    EXPECT_EQ(stamp.GetValue(), 116444736000000000ULL);
    EXPECT_EQ(stamp.GetAsMilliseconds(), 0);
    EXPECT_EQ(CmTimeStamp(std::int64_t{0}), stamp);
}

TEST(TimeStampValue, MillisecondsRoundTripAndInitialValues) {
    // Covers both sides of the Unix epoch, the first stamp of all and the last millisecond of the
    // year 9999. A value of -1 must not be rounded to 0.
    for (long long ms : {0LL, 1LL, -1LL, 1236258429120LL, -11644473600000LL, 253402300799999LL}) {
        EXPECT_EQ(CmTimeStamp(static_cast<std::int64_t>(ms)).GetAsMilliseconds(), ms);
    }
    EXPECT_EQ(CmTimeStamp(CmTimeStamp::kSmallest).GetValue(), 0u);
    // All bits set, which is 1615 ticks above the largest stamp that milliseconds can build. As a
    // signed number it would be -1 and sort below everything else.
    EXPECT_EQ(CmTimeStamp(CmTimeStamp::kLargest).GetValue(), ~std::uint64_t{0});
    // Comparisons are unsigned: the largest value is above every other.
    EXPECT_GT(CmTimeStamp(CmTimeStamp::kLargest), CmTimeStamp(std::int64_t{1833029933770955LL}));
    EXPECT_LT(CmTimeStamp(CmTimeStamp::kSmallest), CmTimeStamp());
}

TEST(TimeStampValue, CurrentTimeAgreesWithTheSystemClock) {
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    // Taken between two readings of the system clock, which bound it from both sides.
    const CmTimeStamp now(CmTimeStamp::kCurrentTime);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    // The refinement may hold the reading back by up to 0.1 s.
    EXPECT_GE(now.GetAsMilliseconds(), before - 100);
    EXPECT_LE(now.GetAsMilliseconds(), after + 1);
}

// Each thread compares a reading with its own previous one, while the other three keep reading at
// the same time. Equal readings are allowed; only a smaller one fails.
TEST(TimeStampValue, ReadingsNeverStepBackAcrossThreads) {
    auto reader = [](bool& ok) {
        CmTimeStamp last(CmTimeStamp::kCurrentTime);
        for (int i = 0; i < 20000; ++i) {
            CmTimeStamp now;
            now.SetCurrentTime();
            if (now < last) ok = false;
            last = now;
        }
    };
    bool ok[4] = {true, true, true, true};
    std::thread threads[4];
    // Each thread gets its own flag, so no two write to the same one. The reference wrapper is
    // needed because std::thread copies its arguments.
    for (int i = 0; i < 4; ++i) threads[i] = std::thread(reader, std::ref(ok[i]));
    for (auto& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
}

TEST(TimeStampArithmetic, DifferencesAndSums) {
    const CmTimeStamp a(std::int64_t{1000});
    const CmTimeStamp b(std::int64_t{2500});
    EXPECT_EQ((b - a).GetAsMilliseconds(), 1500);
    // Stamps are unsigned but their difference is signed, so taking the later from the earlier
    // gives -1500 ms and no huge positive span.
    EXPECT_EQ((a - b).GetAsMilliseconds(), -1500);
    EXPECT_EQ(a + (b - a), b);
    CmTimeStamp c = b;
    // The default stamp is the epoch, so 2500 ms less 2500 ms must equal it.
    c += CmTimeSpan(0, 0, 0, 0, -2500);
    EXPECT_EQ(c, CmTimeStamp());
}

TEST(TimeSpan, ConstructionAndTruncation) {
    // Days, hours, minutes, seconds and milliseconds, here 93784005 ms in all.
    EXPECT_EQ(CmTimeSpan(1, 2, 3, 4, 5).GetAsMilliseconds(), ((((24 + 2) * 60 + 3) * 60 + 4) * 1000LL + 5));
    EXPECT_EQ(CmTimeSpan(0, 0, 0, 0, 1500).GetAsSeconds(), 1);
    // Truncated toward zero: -1.5 s reads as -1, not -2, and -9999 ticks, just short of a
    // millisecond, read as 0.
    EXPECT_EQ(CmTimeSpan(0, 0, 0, 0, -1500).GetAsSeconds(), -1);
    EXPECT_EQ(CmTimeSpan::FromValue(-9999).GetAsMilliseconds(), 0);
    EXPECT_TRUE(CmTimeSpan().IsZero());
    // IsZero looks at the ticks: a single tick is not zero although it reads as 0 ms.
    EXPECT_FALSE(CmTimeSpan::FromValue(1).IsZero());
    // 64-bit arithmetic: 30,000 days do not overflow.
    EXPECT_EQ(CmTimeSpan(30000, 0, 0, 0, 0).GetAsSeconds(), 30000LL * 86400);
    EXPECT_LT(CmTimeSpan(0, 0, 0, 0, -1), CmTimeSpan());
}

TEST(TimeSpan, ScalingTruncatesTowardZero) {
    struct Case { std::int64_t ticks; long double factor; std::int64_t product; std::int64_t quotient; };
    // 3 x 0.5 = 1.5 gives 1 and 10 / 0.3 = 33.3 gives 33, with negative values mirrored. The last
    // case needs more than the 53 bits of a double: 2^61 - 1 would round up to 2^61 there, and
    // both results would be off.
    for (const Case& c : {Case{3, 0.5L, 1, 6}, Case{-3, 0.5L, -1, -6}, Case{10, 0.3L, 3, 33},
                          Case{-10, 0.3L, -3, -33}, Case{INT64_MAX / 4, 2.0L, INT64_MAX / 4 * 2, INT64_MAX / 8}}) {
        EXPECT_EQ((CmTimeSpan::FromValue(c.ticks) * c.factor).GetValue(), c.product) << c.ticks;
        EXPECT_EQ((CmTimeSpan::FromValue(c.ticks) / c.factor).GetValue(), c.quotient) << c.ticks;
    }
}

// A zone as a TZ string, an instant in UTC milliseconds, whether to print the fraction, and the
// expected text.
struct RfcCase {
    const char* zone;
    long long ms;
    bool fraction;
    const char* text;
};

class TimeStampRfc3339 : public testing::TestWithParam<RfcCase> {};

TEST_P(TimeStampRfc3339, LocalTimeWithTheOffsetOfItsOwnDate) {
    const RfcCase& c = GetParam();
    // Must come before the conversion and last as long as it, because the text depends on the zone
    // in force at that moment.
    TzGuard zone(c.zone);
    EXPECT_EQ(CmTimeStamp(static_cast<std::int64_t>(c.ms)).GetAsRFC3339String(c.fraction), c.text) << c.zone;
}

// 13:07:09.120 UTC on a winter day in Europe. The trailing zero of the fraction is deliberate, as
// the text must drop it.
const long long kMarch5 = UtcMs(2009, 3, 5, 13, 7, 9, 120);
// POSIX offsets count westward, so CET-1 is one hour ahead of UTC. Summer time runs from the last
// Sunday in March to the last Sunday in October, the latter at 03:00 local time.
const char* const kBerlinRule = "CET-1CEST,M3.5.0,M10.5.0/3";

// The sign in a POSIX zone is the reverse of the printed one: "<+01>-1" prints +01:00. In spring
// 01:59:59 is followed by 03:00:00; in autumn the hour from 02:00 comes twice and just the offset
// tells the two apart. A fraction loses its trailing zeros, .120 to .12, but an all-zero one keeps
// its three digits.
INSTANTIATE_TEST_SUITE_P(
    Zones, TimeStampRfc3339,
    testing::Values(
        RfcCase{"<+01>-1", kMarch5, true, "2009-03-05T14:07:09.12+01:00"},
        RfcCase{"<+01>-1", kMarch5, false, "2009-03-05T14:07:09+01:00"},
        RfcCase{"UTC0", kMarch5, true, "2009-03-05T13:07:09.12Z"},
        RfcCase{"UTC0", kMarch5, false, "2009-03-05T13:07:09Z"},
        RfcCase{"<-0330>3:30", kMarch5, true, "2009-03-05T09:37:09.12-03:30"},
        RfcCase{"<+0530>-5:30", kMarch5, true, "2009-03-05T18:37:09.12+05:30"},
        RfcCase{"<+0545>-5:45", kMarch5, true, "2009-03-05T18:52:09.12+05:45"},
        RfcCase{"Asia/Kathmandu", kMarch5, false, "2009-03-05T18:52:09+05:45"},
        RfcCase{"America/St_Johns", UtcMs(2009, 1, 5, 2, 0, 0, 0), false, "2009-01-04T22:30:00-03:30"},
        // Offset changes with the date: the same zone in winter and summer.
        RfcCase{"Europe/Berlin", kMarch5, true, "2009-03-05T14:07:09.12+01:00"},
        RfcCase{"Europe/Berlin", UtcMs(2009, 7, 5, 13, 7, 9, 120), true, "2009-07-05T15:07:09.12+02:00"},
        // Both sides of the spring and autumn changes, by zone file and by POSIX rule.
        RfcCase{"Europe/Berlin", UtcMs(2009, 3, 29, 0, 59, 59, 999), true, "2009-03-29T01:59:59.999+01:00"},
        RfcCase{"Europe/Berlin", UtcMs(2009, 3, 29, 1, 0, 0, 0), true, "2009-03-29T03:00:00.000+02:00"},
        RfcCase{"Europe/Berlin", UtcMs(2009, 10, 25, 0, 59, 59, 0), false, "2009-10-25T02:59:59+02:00"},
        RfcCase{"Europe/Berlin", UtcMs(2009, 10, 25, 1, 0, 0, 0), false, "2009-10-25T02:00:00+01:00"},
        RfcCase{kBerlinRule, UtcMs(2009, 3, 29, 0, 59, 59, 999), true, "2009-03-29T01:59:59.999+01:00"},
        RfcCase{kBerlinRule, UtcMs(2009, 3, 29, 1, 0, 0, 0), true, "2009-03-29T03:00:00.000+02:00"},
        RfcCase{kBerlinRule, UtcMs(2009, 10, 25, 0, 59, 59, 0), false, "2009-10-25T02:59:59+02:00"},
        RfcCase{kBerlinRule, UtcMs(2009, 10, 25, 1, 0, 0, 0), false, "2009-10-25T02:00:00+01:00"},
        // Southern hemisphere: summer time around the turn of the year.
        RfcCase{"<-03>3<-02>,M10.3.0/0,M2.3.0/0", UtcMs(2009, 1, 10, 12, 0, 0, 0), false, "2009-01-10T10:00:00-02:00"},
        RfcCase{"<-03>3<-02>,M10.3.0/0,M2.3.0/0", UtcMs(2009, 6, 10, 12, 0, 0, 0), false, "2009-06-10T09:00:00-03:00"},
        // Fraction trimming.
        RfcCase{"UTC0", UtcMs(2009, 3, 5, 13, 7, 9, 0), true, "2009-03-05T13:07:09.000Z"},
        RfcCase{"UTC0", UtcMs(2009, 3, 5, 13, 7, 9, 100), true, "2009-03-05T13:07:09.1Z"},
        RfcCase{"UTC0", UtcMs(2009, 3, 5, 13, 7, 9, 500), true, "2009-03-05T13:07:09.5Z"},
        RfcCase{"UTC0", UtcMs(2009, 3, 5, 13, 7, 9, 7), true, "2009-03-05T13:07:09.007Z"},
        RfcCase{"UTC0", UtcMs(2009, 3, 5, 13, 7, 9, 70), true, "2009-03-05T13:07:09.07Z"},
        RfcCase{"UTC0", UtcMs(2009, 3, 5, 13, 7, 9, 999), true, "2009-03-05T13:07:09.999Z"},
        // The file-time epoch itself; years beyond four digits keep all of them.
        RfcCase{"UTC0", CmTimeStamp::kMinMilliseconds, true, "1601-01-01T00:00:00.000Z"},
        RfcCase{"UTC0", UtcMs(10000, 1, 1, 0, 0, 0, 0), false, "10000-01-01T00:00:00Z"}));

TEST(Rfc3339Text, FieldsArePaddedAndTheSignSetterKeepsOnlyTheSign) {
    NmTimeStamp::CmRFC3339TimeStamp text;
    // Fresh fields are all zero, and a zero offset prints as Z.
    EXPECT_EQ(text.GetAsString(true), "0000-00-00T00:00:00.000Z");
    text.SetYear(999);
    text.SetMonth(2);
    text.SetDay(3);
    text.SetHour(4);
    text.SetMinute(5);
    text.SetSecond(6);
    text.SetMillisecond(10);
    // Any negative number means minus. The sign is kept apart from the hours because an offset
    // like -00:30 has zero hours, which could not carry it.
    text.SetOffsetSign(-7);
    text.SetOffsetHours(0);
    text.SetOffsetMinutes(30);
    EXPECT_EQ(text.GetAsString(true), "0999-02-03T04:05:06.01-00:30");
    text.SetOffsetSign(5);
    text.SetOffsetHours(12);
    text.SetOffsetMinutes(0);
    EXPECT_EQ(text.GetAsString(false), "0999-02-03T04:05:06+12:00");
}

TEST(TimeStampCalendar, FieldsAreLocal) {
    TzGuard zone("<+0545>-5:45");
    // 18:20:30 UTC plus 5:45 is 00:05:30 on the next day, so year, month, day, hour and minute all
    // differ from UTC and a getter that forgot the zone would show.
    const CmTimeStamp stamp(static_cast<std::int64_t>(UtcMs(2009, 12, 31, 18, 20, 30, 456)));
    EXPECT_EQ(stamp.GetYear(), 2010);
    EXPECT_EQ(stamp.GetMonth(), 1);
    EXPECT_EQ(stamp.GetDay(), 1);
    EXPECT_EQ(stamp.GetHour(), 0);
    EXPECT_EQ(stamp.GetMinute(), 5);
    EXPECT_EQ(stamp.GetSecond(), 30);
    EXPECT_EQ(stamp.GetMillisecond(), 456);
    std::uint64_t local = 0;
    ASSERT_TRUE(stamp.GetLocalFileTime(local));
    // The local count is ahead by the zone offset: 5:45 is 20700 s, or 207000000000 ticks.
    EXPECT_EQ(local - stamp.GetValue(), (5 * 60 + 45) * 60 * 10000000ULL);
}

TEST(TimeStampCalendar, SummerHourFollowsTheRuleOfItsDate) {
    TzGuard zone("Europe/Berlin");
    // The hour depends on the date in the stamp, not on today's date: noon UTC is 14:00 in July
    // and 13:00 in January whenever the test runs.
    EXPECT_EQ(CmTimeStamp(static_cast<std::int64_t>(UtcMs(2009, 7, 1, 12, 0, 0, 0))).GetHour(), 14);
    EXPECT_EQ(CmTimeStamp(static_cast<std::int64_t>(UtcMs(2009, 1, 1, 12, 0, 0, 0))).GetHour(), 13);
}

TEST(TimeStampCalendar, LocaleTextInTheCLocale) {
    TzGuard zone("UTC0");
    // The day is padded with a space, not a zero, hence the two spaces before the 5.
    EXPECT_EQ(CmTimeStamp(static_cast<std::int64_t>(kMarch5)).GetAsString(), "Thu Mar  5 13:07:09 2009");
    TzGuard berlin("Europe/Berlin");
    EXPECT_EQ(CmTimeStamp(static_cast<std::int64_t>(UtcMs(2009, 7, 5, 13, 7, 9, 0))).GetAsString(),
              "Sun Jul  5 15:07:09 2009");
}

// The largest stamp has no local time, so each getter must wrap that failure in an error with its
// own code and message. The codes skip 4, and both text getters share 9 and differ in the message
// alone.
TEST(TimeStampCalendar, StampsBeyondTheCalendarThrowTheGettersCodes) {
    TzGuard zone("UTC0");
    const CmTimeStamp largest(CmTimeStamp::kLargest);
    struct Getter { const char* method; std::function<void()> call; int code; const char* message; };
    const Getter getters[] = {
        {"GetYear", [&] { largest.GetYear(); }, 1, "Error getting year of time stamp!"},
        {"GetMonth", [&] { largest.GetMonth(); }, 2, "Error getting month of time stamp!"},
        {"GetDay", [&] { largest.GetDay(); }, 3, "Error getting day of time stamp!"},
        {"GetHour", [&] { largest.GetHour(); }, 5, "Error getting hour of time stamp!"},
        {"GetMinute", [&] { largest.GetMinute(); }, 6, "Error getting minute of time stamp!"},
        {"GetSecond", [&] { largest.GetSecond(); }, 7, "Error getting second of time stamp!"},
        {"GetMillisecond", [&] { largest.GetMillisecond(); }, 8, "Error getting millisecond of time stamp!"},
        {"GetAsString", [&] { largest.GetAsString(); }, 9, "Error getting time stamp as string!"},
        {"GetAsRFC3339String", [&] { largest.GetAsRFC3339String(true); }, 9,
         "Error getting time stamp as RFC 3339 string!"},
    };
    for (const Getter& g : getters) {
        try {
            g.call();
            // Not fatal, so the remaining getters are still checked.
            ADD_FAILURE() << g.method << " did not throw";
        } catch (const CmTimeError& error) {
            const std::string location = std::string("NmTimeStamp::CmTimeStamp::") + g.method +
                                         " (line posix/TimeStamp-OSD.cpp, ";
            EXPECT_EQ(error.GetCode(), g.code) << g.method;
            EXPECT_EQ(error.GetMessage(), g.message);
            EXPECT_THAT(error.GetLocation(), StartsWith(location));
            const auto* nested = dynamic_cast<const NmError::CmSystemError*>(error.GetNested());
            // Fatal, because the lines below read through this pointer.
            ASSERT_NE(nested, nullptr) << g.method;
            EXPECT_THAT(nested->GetMessage(), StartsWith("Error getting local time of time stamp! : "));
            // The nested error names the same getter as the outer one, so its location is that of
            // the public method called, not of some shared helper.
            EXPECT_THAT(nested->GetLocation(), StartsWith(location));
        }
    }
    std::uint64_t local = 0;
    // This method reports the same failure through its return value and does not throw.
    EXPECT_FALSE(largest.GetLocalFileTime(local));
}
