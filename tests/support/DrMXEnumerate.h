#pragma once
// Every identifier one enumeration of the device library hands out, in order.
#include "drmx/DrMXLib.h"

#include <string>
#include <vector>

inline std::vector<std::u16string> EnumerateAllDevices()
{
    std::vector<std::u16string> ids;
    HDRMXENUM h = DrMXEnum_New();
    char16_t buf[DRMX_ID_CHARS];
    while (DrMXEnum_NextW(h, buf))
        ids.emplace_back(buf);
    DrMXEnum_Delete(h);
    return ids;
}
