#pragma once
// The backend of "ola://" devices: one universe of a running OLA daemon
// (olad on 127.0.0.1:9010), reached through libola. The daemon is never
// started from here: when it is not running the device is not listed, and
// when it goes away the device's writes fail, so the refresh drops the
// devices and finds this one again once the daemon is back.
#include "drmx/CDrMXBackend.h"

#include <cstdint>
#include <string>
#include <vector>

class COlaBackend : public CDrMXBackend
{
public:
    static constexpr std::uint16_t SERVER_PORT = 9010;  // libola connects only here

    // inputUniverse < 0: no input. Input and output on one universe would
    // read our own output back, so the configuration keeps them apart.
    COlaBackend(int nConfigIndex, unsigned outputUniverse, long long inputUniverse = -1);

    std::vector<std::u16string> Enumerate() override;
    std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) override;
    const char* KindName() const override { return "ola"; }

    std::u16string Id() const;
    // true when something accepts connections on the daemon's port.
    static bool ServerAnswers(std::uint16_t port, int nTimeoutMs);

    // The universes of an olad that already runs (empty when none answers,
    // or when it has not listed them within nTimeoutMs). Never starts one.
    struct Universe
    {
        unsigned nId = 0;
        std::string strName;
    };
    static std::vector<Universe> ListUniverses(int nTimeoutMs);

private:
    int m_nConfigIndex;
    unsigned m_outputUniverse;
    long long m_inputUniverse;
};
