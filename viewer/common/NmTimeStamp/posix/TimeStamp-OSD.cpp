// Platform half of the time stamps: local time through the C library's time
// zone rules, the current time from the real-time clock refined by the
// monotonic clock.
#include "NmTimeStamp/TimeStamp.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>

namespace NmTimeStamp {

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01

// Calendar record of a file-time value read as UTC. Values with the top bit
// set are beyond the calendar's range, as they are for the file-time form.
bool ToCalendar(std::uint64_t value, std::tm& out, std::int32_t& millisecond) {
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
        // The same code gmtime_r gives for a year it cannot represent, so both failures look alike
        // to the caller.
        errno = EOVERFLOW;
        return false;
    }
    // Dividing the unsigned ticks before moving the epoch rounds down for dates before 1970 too:
    // 5000000 ticks give second -11644473600, the start of 1601, and the 500 ms are taken from the
    // ticks below.
    const std::time_t seconds = static_cast<std::time_t>(value / kTicksPerSecond) - kEpochSeconds;
    if (gmtime_r(&seconds, &out) == nullptr) return false;
    millisecond = static_cast<std::int32_t>((value / 10000) % 1000);
    return true;
}

// Refines the real-time clock with the monotonic one, so successive readings
// a few milliseconds apart follow the counter and never step back by small
// amounts; one per process.
class CmHighResolutionClock {
public:
    // Takes a real-time reading in ticks and returns it, or a slightly later value when the
    // monotonic counter shows that more time has passed since the last result. On the first call
    // the stored time is 0, so the reading passes unchanged and becomes the base.
    std::uint64_t Refine(std::uint64_t t) {
        // Such large values pass through without touching the stored state, which keeps the signed
        // difference of two readings within 64 bits.
        if ((t >> 32) > 2000000000ULL) return t;
        // Held from the counter reading to the update, so the stored counter and time belong to
        // the same call.
        std::lock_guard<std::mutex> guard(m_Lock);
        timespec now{};
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return t;
        const std::int64_t counter = static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
        // The counter runs in nanoseconds; 128-bit so long gaps cannot overflow.
        const std::int64_t elapsed =
            static_cast<std::int64_t>(static_cast<__int128>(counter - m_LastCounter) * kTicksPerSecond / 1000000000LL);
        const std::int64_t delta = static_cast<std::int64_t>(t - m_LastTime);
        // The counter is trusted only while both clocks roughly agree: the reading lies between
        // 100 ms behind and 10 s ahead of the last result, and the two advances differ by at most
        // 100 ms. Example: 100000 ticks by the real-time clock and 150000 by the counter yield the
        // last time plus 150000. Outside these bounds the real-time reading stands, as after a
        // clock change.
        if (elapsed >= 0 && delta >= -1000000 && delta <= 100000000 && elapsed <= delta + 1000000 &&
            delta <= elapsed + 1000000 && elapsed > delta) {
            t = m_LastTime + static_cast<std::uint64_t>(elapsed);
        }
        // Catches small steps back that miss the band above: a reading 400000 ticks behind after
        // 700000 ticks of counter fails because 700000 exceeds -400000 + 1000000, and is held at
        // the last result. A step back of more than 100 ms is accepted.
        if (t < m_LastTime && m_LastTime - t <= 1000000) t = m_LastTime;
        m_LastCounter = counter;
        // The value returned is stored, not the raw reading, so the next call is measured against
        // what callers have seen.
        m_LastTime = t;
        return t;
    }

private:
    std::mutex m_Lock;
    std::int64_t m_LastCounter = 0;
    std::uint64_t m_LastTime = 0;
};

CmHighResolutionClock& Clock() {
    // Built on first use, so it also works for stamps created during static initialisation, and
    // its construction is thread-safe.
    static CmHighResolutionClock clock;
    return clock;
}

const char* const kLocalTimeFailed = "Error getting local time of time stamp!";

}  // namespace

CmTimeStamp::CmTimeStamp(std::int64_t milliseconds) {
    // Checked before the arithmetic below, which could otherwise wrap into a plausible but wrong
    // stamp.
    if (milliseconds < kMinMilliseconds || milliseconds > kMaxMilliseconds) {
        throw CmTimeError(NM_LOCATION("NmTimeStamp::CmTimeStamp::CmTimeStamp"),
                          "Error initializing time stamp. Invalid number of milliseconds given!", 0);
    }
    m_Value = static_cast<std::uint64_t>(milliseconds + 11644473600000LL) * 10000;
}

CmTimeStamp::CmTimeStamp(EmInitialValue initial) {
    switch (initial) {
        case kSmallest: m_Value = 0; break;
        case kLargest: m_Value = ~std::uint64_t{0}; break;
        case kCurrentTime:
        // Values outside the enumeration also mean the current time, so this path can throw as
        // SetCurrentTime does.
        default: SetCurrentTime(); break;
    }
}

// Writes the result only on success; on failure the argument keeps its old value.
bool CmTimeStamp::GetLocalFileTime(std::uint64_t& local) const {
    if (m_Value > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EOVERFLOW;
        return false;
    }
    // The zone may have changed since the last call (TZ set by the host).
    tzset();
    const std::time_t seconds = static_cast<std::time_t>(m_Value / kTicksPerSecond) - kEpochSeconds;
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) return false;
    // The offset of the stamp's own date, daylight saving included.
    const std::int64_t shift = static_cast<std::int64_t>(fields.tm_gmtoff) * kTicksPerSecond;
    // West of Greenwich the first hours of 1601 have no local value: one hour in is 36000000000
    // ticks, less than the 180000000000 of a five-hour offset, and subtracting would wrap.
    if (shift < 0 && m_Value < static_cast<std::uint64_t>(-shift)) {
        errno = EOVERFLOW;
        return false;
    }
    const std::uint64_t shifted = m_Value + static_cast<std::uint64_t>(shift);
    // Keeps the result within what ToCalendar accepts when an eastern offset pushes it past the
    // limit.
    if (shifted > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EOVERFLOW;
        return false;
    }
    local = shifted;
    return true;
}

namespace {

struct CmLocalCalendar {
    std::tm fields{};
    std::int32_t millisecond = 0;
};

// Shifts the stamp to local time first and then reads it as if it were UTC, which yields the local
// wall-clock fields. The shifted ticks are handed out only when asked for.
bool LocalCalendar(const CmTimeStamp& stamp, CmLocalCalendar& out, std::uint64_t* localValue = nullptr) {
    std::uint64_t local = 0;
    if (!stamp.GetLocalFileTime(local)) return false;
    if (!ToCalendar(local, out.fields, out.millisecond)) return false;
    if (localValue) *localValue = local;
    return true;
}

// Shared body of the calendar getters: it converts the stamp, turns a failure into a CmTimeError
// with the getter's own message and code, and lets the callable pick one field. Each getter call
// converts anew and rereads the zone, so fields from separate calls can disagree if the zone
// changes in between.
template <class Field>
std::int32_t LocalField(const CmTimeStamp& stamp, const char* method, const char* message, std::int32_t code,
                        Field field) {
    CmLocalCalendar calendar;
    if (!LocalCalendar(stamp, calendar)) {
        const std::string location = NM_LOCATION(method);
        throw CmTimeError(location, message, code, NmError::CmSystemError(location, kLocalTimeFailed));
    }
    return field(calendar);
}

}  // namespace

std::int32_t CmTimeStamp::GetYear() const {
    // The C calendar counts years from 1900: 109 stands for 2009.
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetYear", "Error getting year of time stamp!", 1,
                      [](const CmLocalCalendar& c) { return c.fields.tm_year + 1900; });
}
std::int32_t CmTimeStamp::GetMonth() const {
    // The C calendar counts months from 0, so January becomes 1.
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetMonth", "Error getting month of time stamp!", 2,
                      [](const CmLocalCalendar& c) { return c.fields.tm_mon + 1; });
}
std::int32_t CmTimeStamp::GetDay() const {
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetDay", "Error getting day of time stamp!", 3,
                      [](const CmLocalCalendar& c) { return c.fields.tm_mday; });
}
std::int32_t CmTimeStamp::GetHour() const {
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetHour", "Error getting hour of time stamp!", 5,
                      [](const CmLocalCalendar& c) { return c.fields.tm_hour; });
}
std::int32_t CmTimeStamp::GetMinute() const {
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetMinute", "Error getting minute of time stamp!", 6,
                      [](const CmLocalCalendar& c) { return c.fields.tm_min; });
}
std::int32_t CmTimeStamp::GetSecond() const {
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetSecond", "Error getting second of time stamp!", 7,
                      [](const CmLocalCalendar& c) { return c.fields.tm_sec; });
}
std::int32_t CmTimeStamp::GetMillisecond() const {
    return LocalField(*this, "NmTimeStamp::CmTimeStamp::GetMillisecond", "Error getting millisecond of time stamp!",
                      8, [](const CmLocalCalendar& c) { return c.millisecond; });
}

std::string CmTimeStamp::GetAsString() const {
    const std::string location = NM_LOCATION("NmTimeStamp::CmTimeStamp::GetAsString");
    const char* const message = "Error getting time stamp as string!";
    std::uint64_t local = 0;
    if (!GetLocalFileTime(local)) {
        throw CmTimeError(location, message, 9, NmError::CmSystemError(location, kLocalTimeFailed));
    }
    std::tm record{};
    std::int32_t millisecond = 0;
    if (!ToCalendar(local, record, millisecond)) {
        throw CmTimeError(location, message, 9,
                          NmError::CmSystemError(location, "Error converting file time to system time!"));
    }
    std::tm fields{};
    fields.tm_year = record.tm_year;
    fields.tm_mon = record.tm_mon;
    fields.tm_mday = record.tm_mday;
    fields.tm_hour = record.tm_hour;
    fields.tm_min = record.tm_min;
    fields.tm_sec = record.tm_sec;
    // The record was read as UTC and carries no daylight-saving state; -1 makes mktime work it out
    // from the zone rules. mktime also fills in the weekday, which "%c" usually prints.
    fields.tm_isdst = -1;
    errno = 0;
    // -1 is also the valid result for one second before 1970, so errno, cleared just before, tells
    // an error from that time.
    if (std::mktime(&fields) == static_cast<std::time_t>(-1) && errno != 0) throw CmTimeError(location, message, 9);
    char buffer[256];
    // Returns 0 when the text does not fit, which gives an empty string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%c", &fields);
    return std::string(buffer, n);
}

std::string CmTimeStamp::GetAsRFC3339String(bool withFraction) const {
    CmLocalCalendar calendar;
    std::uint64_t local = 0;
    // One conversion supplies both the fields and the offset, so they cannot come from different
    // zone settings.
    if (!LocalCalendar(*this, calendar, &local)) {
        const std::string location = NM_LOCATION("NmTimeStamp::CmTimeStamp::GetAsRFC3339String");
        throw CmTimeError(location, "Error getting time stamp as RFC 3339 string!", 9,
                          NmError::CmSystemError(location, kLocalTimeFailed));
    }
    CmRFC3339TimeStamp text;
    text.SetYear(calendar.fields.tm_year + 1900);
    text.SetMonth(calendar.fields.tm_mon + 1);
    text.SetDay(calendar.fields.tm_mday);
    text.SetHour(calendar.fields.tm_hour);
    text.SetMinute(calendar.fields.tm_min);
    text.SetSecond(calendar.fields.tm_sec);
    text.SetMillisecond(calendar.millisecond);
    // Minutes west of Greenwich: negative east of it.
    const std::int64_t m = (static_cast<std::int64_t>(m_Value - local) / 10000 / 1000) / 60;
    // The sign is turned round for the text. Example: at +05:30 the value is -330, so the sign is
    // positive and the division and remainder, -5 and -30, are written as 05 and 30.
    text.SetOffsetSign(m < 0 ? 1 : -1);
    text.SetOffsetHours(static_cast<std::int32_t>(m / 60 < 0 ? -(m / 60) : m / 60));
    text.SetOffsetMinutes(static_cast<std::int32_t>(m % 60 < 0 ? -(m % 60) : m % 60));
    return text.GetAsString(withFraction);
}

void CmTimeStamp::SetCurrentTime() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        const std::string location = NM_LOCATION("NmTimeStamp::CmTimeStamp::SetCurrentTime");
        throw CmTimeError(location, "Error setting time stamp to current time of day!", 11,
                          NmError::CmSystemError(location, "Error converting system time to file time!"));
    }
    // Seconds are moved to the 1601 epoch before scaling, and the nanoseconds are cut to whole 100
    // ns ticks.
    const std::uint64_t t = static_cast<std::uint64_t>(static_cast<std::int64_t>(now.tv_sec) + kEpochSeconds) *
                                kTicksPerSecond +
                            static_cast<std::uint64_t>(now.tv_nsec / 100);
    // One clock serves all stamps of the process, so readings on different threads are smoothed
    // against each other. The member changes only after the clock was read successfully.
    m_Value = Clock().Refine(t);
}

}  // namespace NmTimeStamp
