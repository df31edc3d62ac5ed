// Fuzz target for the device strings (command line, settings, the DMX
// settings dialog): any text is either a device whose numbers lie in their
// ranges or a refusal with a message, the same each time; a list of them is
// checked as a whole without harm.
#include "drmx/CDrMXConfig.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        CDrMXConfig::Device device;
        QString error;
        if (!CDrMXConfig::Parse(line, device, error)) {
            if (error.isEmpty())
                std::abort();
            continue;
        }
        using Kind = CDrMXConfig::Kind;
        bool bInRange = true;
        switch (device.kind) {
        case Kind::ArtNet: bInRange = device.universe >= 0 && device.universe <= 0x7FFF; break;
        case Kind::Sacn:
            bInRange = device.universe >= 1 && device.universe <= 63999 && device.priority >= 0 &&
                       device.priority <= 200;
            break;
        case Kind::Ola: bInRange = device.universe >= 0 && device.input >= -1 && device.input != device.universe; break;
        case Kind::Loopback: bInRange = device.count >= 1; break;
        case Kind::UsbPro: bInRange = device.path.empty() || device.path[0] == '/'; break;
        }
        if (!bInRange)
            std::abort();
        CDrMXConfig::Device again;
        if (!CDrMXConfig::Parse(line, again, error) || !(again == device))
            std::abort();
    }
    (void)CDrMXConfig::Check(lines);
    return 0;
}
