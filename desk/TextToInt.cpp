#include "desk/TextToInt.h"

#include <climits>

int TextToInt(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < n && isBlank(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing it once it is past
    // the range, so that any number of digits is safe.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        if (value <= limit)
            value = value * 10 + (c - u'0');
    }
    if (value > limit)
        value = limit;
    return static_cast<int>(negative ? -value : value);
}
