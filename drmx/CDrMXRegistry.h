#pragma once
// The library's state: the configured backends in device order, the
// identifiers the last enumeration handed out, and the open handles.
// Every call may come from any thread; a device transfer never runs under
// the registry's lock.
#include "drmx/CDrMXBackend.h"
#include "drmx/DrMXLib.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDrMXRegistry
{
public:
    static CDrMXRegistry& Instance();

    // Replaces the configured backends. Devices already open stay open
    // until closed; new enumerations see only the new list.
    void SetBackends(std::vector<std::shared_ptr<CDrMXBackend>> backends);
    std::vector<std::shared_ptr<CDrMXBackend>> Backends() const;

    // One enumeration: identifiers of every backend in order. An identifier
    // that a backend gives twice, or that an earlier backend gave already, is
    // listed once (the first).
    std::vector<std::u16string> Enumerate();

    std::uint32_t Open(const std::u16string& id);
    // Opens a device of that backend directly, whichever list is configured
    // now (a lookup may outlive a change of configuration); 0 when it fails.
    std::uint32_t OpenWith(const std::shared_ptr<CDrMXBackend>& backend, const std::u16string& id);
    // Why the device's latest write failed.
    DrMXProblem Problem(std::uint32_t handle) const;
    bool Write(std::uint32_t handle, const std::uint8_t* frame, int nLength, int nTimeoutMs);
    bool Read(std::uint32_t handle, std::uint8_t* frame, int nLength, int nTimeoutMs);
    void Close(std::uint32_t handle);
    // What a device can tell about its output: frames that actually went
    // out, whether the levels rest, who is known to take them. False when
    // the handle is not open.
    struct Report
    {
        std::uint64_t nFramesOut = 0;
        bool bResting = false;
        std::int64_t nQuietUs = 0;  // see CDrMXDevice::QuietForUs
        DrMXPeer peer = DrMXPeer::Direct;
        std::string strPeerName;
    };
    bool GetReport(std::uint32_t handle, Report& report) const;
    int OpenCount() const;

private:
    struct OpenDevice
    {
        std::mutex io;  // one transfer at a time per device
        std::unique_ptr<CDrMXDevice> device;
    };
    std::shared_ptr<OpenDevice> Find(std::uint32_t handle) const;
    std::uint32_t Add(std::unique_ptr<CDrMXDevice> device);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CDrMXBackend>> m_backends;
    std::map<std::u16string, std::weak_ptr<CDrMXBackend>> m_enumerated;
    std::map<std::uint32_t, std::shared_ptr<OpenDevice>> m_open;
    std::uint32_t m_nextHandle = 1;
};
