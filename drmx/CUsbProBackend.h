#pragma once
// The backend of "usbpro://" devices: DMX USB Pro widgets on serial ports,
// driven directly (raw 8N1 termios). A widget is used only once it has
// answered the serial-number request; its 8-digit serial number makes the
// device identifier ("PRO12345678"), so a widget keeps its identifier
// whichever port it is plugged into.
#include "drmx/CDrMXBackend.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Where auto-detection looks. Tests point these at a directory of their own.
struct CUsbProScanRoots
{
    // Directories of stable port names; a name that says DMX USB Pro or the
    // widget's maker is a candidate.
    std::vector<std::string> byIdDirs{"/dev/serial/by-id"};
    // The kernel's tty class: a USB serial port whose USB descriptors say so
    // is a candidate too, for systems without the stable names. Empty: skipped.
    std::string sysClassTty = "/sys/class/tty";
    std::string devDir = "/dev";
    // Where serial programs leave their lock files (LCK..ttyUSB0).
    std::vector<std::string> lockDirs{"/var/lock", "/run/lock"};
};

class CUsbProBackend : public CDrMXBackend
{
public:
    // path empty: auto-detect widgets; else that port only.
    CUsbProBackend(int nConfigIndex, std::string path, CUsbProScanRoots roots = {});

    std::vector<std::u16string> Enumerate() override;
    std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) override;
    const char* KindName() const override { return "usbpro"; }

    // Ports that may hold a widget, as resolved paths, each once.
    static std::vector<std::string> Candidates(const CUsbProScanRoots& roots);
    // Asks the port for the widget's serial number. true when a widget
    // answered; serial is then its 8 digits, or empty when never programmed.
    // A port that another program has locked is not touched. resync: a
    // closed device of ours may have left a message cut on this port; zeros
    // longer than any message go first, so that the widget discards the cut
    // one (its end byte never comes) and reads the request as a message of
    // its own. *resync becomes false once they are out.
    static bool Probe(const std::string& path, int nTimeoutMs, std::string& serial,
                      const std::vector<std::string>& lockDirs = CUsbProScanRoots{}.lockDirs,
                      bool* resync = nullptr);

    int ConfigIndex() const { return m_nConfigIndex; }

    // Shared with open devices, which outlive nothing but may outlive a scan.
    struct OpenPorts
    {
        std::mutex mutex;
        std::map<std::string, std::u16string> byPath;  // ports we hold open
        // Ports whose device closed with a message perhaps cut (a stalled line).
        std::set<std::string> cut;
    };

private:
    int m_nConfigIndex;
    std::string m_path;
    CUsbProScanRoots m_roots;

    std::mutex m_mutex;
    std::map<std::u16string, std::string> m_found;  // identifier -> port
    // A port that did not answer is asked again only after a pause, so that
    // an unrelated serial device does not stall every enumeration.
    std::map<std::string, std::chrono::steady_clock::time_point> m_retryAfter;
    std::shared_ptr<OpenPorts> m_open = std::make_shared<OpenPorts>();
};
