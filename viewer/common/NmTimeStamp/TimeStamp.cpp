/*
 * Does the platform-independent arithmetic of time spans and writes broken-down times as RFC 3339
 * text. Spans are reduced to one signed tick count, and scaling goes through long double and back
 * to it. The text writer only formats the fields it was given and does no calendar or zone
 * conversion.
 */
#include "NmTimeStamp/TimeStamp.h"

#include <cmath>
#include <cstdio>

namespace NmTimeStamp {

// The 64-bit first term makes the whole sum 64-bit. Parts need not be normalised and may be
// negative: 1 second and -500 milliseconds give 5000000 ticks.
CmTimeSpan::CmTimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                       std::int64_t milliseconds)
    : m_Value(((((std::int64_t{days} * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds) * 10000) {
}

CmTimeSpan operator*(const CmTimeSpan& span, long double factor) {
    return CmTimeSpan::FromValue(static_cast<std::int64_t>(std::trunc(static_cast<long double>(span.m_Value) * factor)));
}

CmTimeSpan operator/(const CmTimeSpan& span, long double divisor) {
    return CmTimeSpan::FromValue(static_cast<std::int64_t>(std::trunc(static_cast<long double>(span.m_Value) / divisor)));
}

std::string CmRFC3339TimeStamp::GetAsString(bool withFraction) const {
    char buffer[96];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", m_Year, m_Month, m_Day, m_Hour,
                          m_Minute, m_Second);
    std::string text(buffer, n);
    if (withFraction) {
        // Trailing zeros go: 500 -> "5", 120 -> "12", 70 -> "07"; 0 stays "000".
        int fraction = m_Millisecond;
        int digits = 3;
        // Without the test for a positive value, 0 would be divided forever. The width shrinks
        // with each digit dropped, so leading zeros keep their place.
        while (fraction > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        n = std::snprintf(buffer, sizeof buffer, ".%0*d", digits, fraction);
        text.append(buffer, n);
    }
    // A zero offset is written as "Z" whatever its sign.
    if (m_OffsetHours == 0 && m_OffsetMinutes == 0) {
        text += "Z";
    } else {
        n = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", m_OffsetSign < 0 ? '-' : '+', m_OffsetHours,
                          m_OffsetMinutes);
        text.append(buffer, n);
    }
    return text;
}

}  // namespace NmTimeStamp
