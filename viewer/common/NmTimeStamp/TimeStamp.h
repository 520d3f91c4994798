// Time stamps (100-nanosecond ticks since 1601-01-01 00:00:00 UTC, the file
// time form media packets and peers exchange) and signed time spans.
#pragma once

#include <cstdint>
#include <string>

#include "NmError/LibraryErrors.h"

namespace NmTimeStamp {

// A signed length of time in 100 ns ticks. Comparisons work on the exact tick count, not on the
// rounded milliseconds or seconds.
class CmTimeSpan {
public:
    CmTimeSpan() = default;
    CmTimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
               std::int64_t milliseconds);
    // Takes raw ticks, where the five-part constructor takes calendar-style units; 10000 ticks are
    // one millisecond.
    static CmTimeSpan FromValue(std::int64_t ticks) {
        CmTimeSpan span;
        span.m_Value = ticks;
        return span;
    }

    std::int64_t GetValue() const { return m_Value; }
    bool IsZero() const { return m_Value == 0; }
    // Division drops the remainder toward zero: 9999 ticks give 0 and -15000 ticks give -1.
    std::int64_t GetAsMilliseconds() const { return m_Value / 10000; }
    std::int64_t GetAsSeconds() const { return m_Value / 10000 / 1000; }

    friend bool operator==(const CmTimeSpan& a, const CmTimeSpan& b) { return a.m_Value == b.m_Value; }
    friend bool operator!=(const CmTimeSpan& a, const CmTimeSpan& b) { return a.m_Value != b.m_Value; }
    friend bool operator<(const CmTimeSpan& a, const CmTimeSpan& b) { return a.m_Value < b.m_Value; }
    friend bool operator<=(const CmTimeSpan& a, const CmTimeSpan& b) { return a.m_Value <= b.m_Value; }
    friend bool operator>(const CmTimeSpan& a, const CmTimeSpan& b) { return a.m_Value > b.m_Value; }
    friend bool operator>=(const CmTimeSpan& a, const CmTimeSpan& b) { return a.m_Value >= b.m_Value; }

    // Scaled in extended precision, truncated toward zero.
    friend CmTimeSpan operator*(const CmTimeSpan& span, long double factor);
    friend CmTimeSpan operator/(const CmTimeSpan& span, long double divisor);

private:
    std::int64_t m_Value = 0;
};

// A point in time as an unsigned tick count. It is held in UTC; local time comes in only when
// calendar fields or text are asked for.
class CmTimeStamp {
public:
    // kSmallest is tick 0 and kLargest has all 64 bits set. The latter works for comparisons, but
    // the calendar getters throw for it because they accept only values up to INT64_MAX.
    enum EmInitialValue { kCurrentTime = 0, kSmallest = 1, kLargest = 2 };

    // The earliest and latest milliseconds since 1970 a stamp can hold.
    static constexpr std::int64_t kMinMilliseconds = -11644473600000LL;
    // Shifted to 1601 this is 1844674407370955 ms, or 18446744073709550000 ticks, which still fits
    // 64 unsigned bits; one more millisecond would wrap.
    static constexpr std::int64_t kMaxMilliseconds = 1833029933770955LL;
    // Equals 11644473600000 ms times 10000, so a stamp with this value reads 0 from
    // GetAsMilliseconds.
    static constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;

    // A default stamp is the start of 1970, neither the current time nor tick 0.
    CmTimeStamp() = default;
    // Counts from 1970 and throws CmTimeError outside kMinMilliseconds to kMaxMilliseconds;
    // FromValue counts from 1601 and checks nothing.
    explicit CmTimeStamp(std::int64_t milliseconds);
    explicit CmTimeStamp(EmInitialValue initial);
    static CmTimeStamp FromValue(std::uint64_t ticks) {
        CmTimeStamp stamp;
        stamp.m_Value = ticks;
        return stamp;
    }

    std::uint64_t GetValue() const { return m_Value; }
    // Negative for stamps before 1970. Dividing first brings even the largest tick count into
    // signed range before the subtraction.
    std::int64_t GetAsMilliseconds() const {
        return static_cast<std::int64_t>(m_Value / 10000) - 11644473600000LL;
    }

    friend bool operator==(const CmTimeStamp& a, const CmTimeStamp& b) { return a.m_Value == b.m_Value; }
    friend bool operator!=(const CmTimeStamp& a, const CmTimeStamp& b) { return a.m_Value != b.m_Value; }
    friend bool operator<(const CmTimeStamp& a, const CmTimeStamp& b) { return a.m_Value < b.m_Value; }
    friend bool operator<=(const CmTimeStamp& a, const CmTimeStamp& b) { return a.m_Value <= b.m_Value; }
    friend bool operator>(const CmTimeStamp& a, const CmTimeStamp& b) { return a.m_Value > b.m_Value; }
    friend bool operator>=(const CmTimeStamp& a, const CmTimeStamp& b) { return a.m_Value >= b.m_Value; }

    friend CmTimeSpan operator-(const CmTimeStamp& a, const CmTimeStamp& b) {
        // The unsigned difference wraps and the cast restores its sign: 10 - 30 becomes -20. This
        // holds as long as the gap itself fits a signed 64-bit value.
        return CmTimeSpan::FromValue(static_cast<std::int64_t>(a.m_Value - b.m_Value));
    }
    friend CmTimeStamp operator+(const CmTimeStamp& stamp, const CmTimeSpan& span) {
        // A negative span works through the same wrap-around: 100 plus -30 gives 70. A result
        // before 1601 is not caught and becomes a very large stamp.
        return FromValue(stamp.m_Value + static_cast<std::uint64_t>(span.GetValue()));
    }
    CmTimeStamp& operator+=(const CmTimeSpan& span) {
        m_Value += static_cast<std::uint64_t>(span.GetValue());
        return *this;
    }

    // Calendar fields of the local time, with the offset that holds on the
    // stamp's own date.
    std::int32_t GetYear() const;
    std::int32_t GetMonth() const;
    std::int32_t GetDay() const;
    std::int32_t GetHour() const;
    std::int32_t GetMinute() const;
    std::int32_t GetSecond() const;
    std::int32_t GetMillisecond() const;

    // The locale's date-and-time form ("%c").
    std::string GetAsString() const;
    // "2009-03-05T14:07:09.12+01:00"; the fraction loses its trailing zeros.
    std::string GetAsRFC3339String(bool withFraction) const;

    void SetCurrentTime();
    // The stamp shifted by the local offset of its own date; false when the
    // stamp lies outside what the calendar conversion can represent.
    bool GetLocalFileTime(std::uint64_t& local) const;

private:
    std::uint64_t m_Value = kUnixEpoch;
};

// The broken-down form the RFC 3339 writer formats.
class CmRFC3339TimeStamp {
public:
    virtual ~CmRFC3339TimeStamp() = default;

    void SetYear(std::int32_t v) { m_Year = v; }
    void SetMonth(std::int32_t v) { m_Month = v; }
    void SetDay(std::int32_t v) { m_Day = v; }
    void SetHour(std::int32_t v) { m_Hour = v; }
    void SetMinute(std::int32_t v) { m_Minute = v; }
    void SetSecond(std::int32_t v) { m_Second = v; }
    void SetMillisecond(std::int32_t v) { m_Millisecond = v; }
    // Reduces the argument to its sign, with 0 counted as positive.
    void SetOffsetSign(std::int32_t v) { m_OffsetSign = v < 0 ? -1 : 1; }
    void SetOffsetHours(std::int32_t v) { m_OffsetHours = v; }
    void SetOffsetMinutes(std::int32_t v) { m_OffsetMinutes = v; }

    std::string GetAsString(bool withFraction) const;

private:
    // Months and days count from 1 and the year is written in full; the setters check no ranges.
    std::int32_t m_Year = 0, m_Month = 0, m_Day = 0, m_Hour = 0, m_Minute = 0, m_Second = 0, m_Millisecond = 0;
    // Hours and minutes are magnitudes; the direction lies in the sign alone.
    std::int32_t m_OffsetSign = 1, m_OffsetHours = 0, m_OffsetMinutes = 0;
};

}  // namespace NmTimeStamp
