#pragma once
// The DMX devices the desk drives, configured as strings, one a device, in
// enumeration order (the first device carries dimmers 1-512):
//   artnet://HOST[:PORT]/PORTADDRESS     sacn://[HOST[:PORT]]/UNIVERSE[?priority=N]
//   usbpro://auto  usbpro:///dev/...    ola://UNIVERSE[?input=UNIVERSE]
//   loopback://[N]
// They come from the command line (--dmx DEVICE, repeatable), else from the
// settings, else the default "usbpro://auto".
#include "drmx/CDrMXBackend.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

class CDrMXConfig
{
public:
    static constexpr const char* DEFAULT_DEVICE = "usbpro://auto";
    static constexpr const char* SETTINGS_GROUP = "DMX";
    static constexpr const char* SETTINGS_KEY = "devices";

    enum class Kind { ArtNet, Sacn, UsbPro, Ola, Loopback };
    struct Device
    {
        Kind kind = Kind::Loopback;
        std::string host;          // Art-Net, sACN (empty: multicast)
        std::uint16_t port = 0;    // Art-Net, sACN
        int universe = 0;          // Art-Net Port-Address, sACN universe, OLA output universe
        int priority = 100;        // sACN
        std::string path;          // USB Pro port; empty: auto-detect
        long long input = -1;      // OLA input universe; -1: none
        int count = 1;             // loopback devices

        bool operator==(const Device&) const = default;
    };

    // One device string; false with a message naming the string when it is not usable.
    static bool Parse(const QString& text, Device& device, QString& error);
    static std::shared_ptr<CDrMXBackend> CreateBackend(const Device& device, int nConfigIndex);

    // Universes that carry levels: the most devices a list can drive.
    static constexpr int MAX_UNIVERSES = 4;
    // A bad string is quoted in a message with at most this many characters.
    static constexpr int QUOTE_LIMIT = 80;

    struct Refusal
    {
        int nIndex = 0;      // the string's place in the list
        QString strMessage;  // names the string (quoted) and says why
    };
    // Every string of the list that can never work, with its message: bad
    // syntax, an address or port that cannot exist, a second loopback entry,
    // and strings beyond the universes that carry levels. The rest are used.
    static QList<Refusal> Refusals(const QStringList& devices);
    // The messages of Refusals (empty: all good).
    static QStringList Check(const QStringList& devices);
    // Hands the usable devices of the list to the device library, each at the
    // universe of its place in the list (a refused string leaves a gap).
    // Returns the message of each one refused.
    static QStringList Apply(const QStringList& devices);
    // A string as a message shows it: quoted, at most QUOTE_LIMIT characters,
    // control characters shown as U+FFFD.
    static QString Quote(const QString& text);
    // The list last given to Apply (the one in effect).
    static QStringList Applied();

    // Takes the --dmx DEVICE and --dmx=DEVICE options out of a program's
    // argument list (arguments[0] is the program) and returns the devices
    // they name; without any, the stored list, else the default.
    // A --dmx without a device is removed with a message in errors.
    static QStringList TakeDeviceArguments(QStringList& arguments, QStringList* errors = nullptr);

    // The list kept in the settings; empty when none is kept.
    static QStringList StoredDevices();
    static void StoreDevices(const QStringList& devices);

    // The forms, for --help.
    static QString HelpText();
};
