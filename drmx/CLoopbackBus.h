#pragma once
// In-memory DMX interfaces for demonstrations and tests. Each simulated
// device keeps the last frame written to it, an input frame that a test can
// set, counters of what was done to it, and fault switches that make its
// writes or reads fail.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLoopbackBus
{
public:
    using Frame = std::array<std::uint8_t, 513>;

    struct Stats
    {
        int opens = 0;
        int closes = 0;
        int writes = 0;       // write calls, failed ones included
        int failedWrites = 0;
        int reads = 0;
        bool open = false;
        std::string ops;  // the latest reads ('r') and writes ('w'), oldest first, at most 64
    };

    static CLoopbackBus& Instance();

    // Attaches n devices "LOOP0".."LOOPn-1" (detaches the rest). Counters,
    // frames and faults of devices that stay are kept.
    void SetDeviceCount(int n);
    int DeviceCount() const;
    // Detaches every device and clears every counter.
    void Reset();

    void SetWriteFault(int index, bool fail);
    void SetReadFault(int index, bool fail);
    void SetInputFrame(int index, const Frame& frame);
    // How long the device says it may go without a write (0, the default:
    // it wants every tick), as an interface that repeats by itself would.
    void SetQuietUs(int index, std::int64_t nQuietUs);
    std::int64_t QuietUs(int index) const;
    Frame LastOutput(int index) const;
    Stats GetStats(int index) const;
    int TotalOpen() const;

    // Backend side.
    std::vector<std::u16string> Ids() const;
    bool OpenDevice(const std::u16string& id, int& index);
    void CloseDevice(int index);
    bool WriteDevice(int index, const std::uint8_t* frame, int nLength);
    bool ReadDevice(int index, std::uint8_t* frame, int nLength);

private:
    struct Device
    {
        Frame output{};
        Frame input{};
        bool fault = false;
        bool readFault = false;
        std::int64_t quietUs = 0;
        Stats stats;
    };
    static void Log(Stats& stats, char op);
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_devices.size()); }

    mutable std::mutex m_mutex;
    std::vector<Device> m_devices;
};
