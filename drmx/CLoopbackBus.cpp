/*
 * Keeps the simulated devices in one vector guarded by one mutex: a device's index is its
 * position, and its id is "LOOP" followed by that index. Test-side setters and backend-side open,
 * close, write and read calls all lock the mutex. They ignore an index outside the vector or
 * answer it with a default, so a device removed by SetDeviceCount or Reset simply stops answering.
 * Writes and reads copy at most one 513-byte frame, and each call is recorded in the device's
 * counters and op log.
 */
#include "drmx/CLoopbackBus.h"

#include <algorithm>

namespace {
// Appends the decimal digits of the index, widened one char at a time: index 12 gives "LOOP12".
std::u16string idFor(int index)
{
    std::u16string id = u"LOOP";
    for (char c : std::to_string(index))
        id.push_back(static_cast<char16_t>(c));
    return id;
}
}  // namespace

void CLoopbackBus::Log(Stats& stats, char op)
{
    // Holds the log to its newest 64 ops by dropping the oldest character before appending, so a
    // 65th op removes the first.
    if (stats.ops.size() >= 64)
        stats.ops.erase(0, 1);
    stats.ops.push_back(op);
}

CLoopbackBus& CLoopbackBus::Instance()
{
    // A function-local static, so the single bus is built on first use, and the language makes
    // that initialization thread-safe.
    static CLoopbackBus bus;
    return bus;
}

void CLoopbackBus::SetDeviceCount(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clamped to 0..64, so a negative count detaches everything and 100 attaches 64. resize keeps
    // the leading devices with their state and default-builds any new ones.
    m_devices.resize(static_cast<size_t>(std::clamp(n, 0, 64)));
}

int CLoopbackBus::DeviceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_devices.size());
}

void CLoopbackBus::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Dropping the devices drops their stats and frames too, so a device attached again later
    // starts from zero.
    m_devices.clear();
}

void CLoopbackBus::SetWriteFault(int index, bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Valid(index))
        m_devices[static_cast<size_t>(index)].fault = fail;
}

void CLoopbackBus::SetReadFault(int index, bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Valid(index))
        m_devices[static_cast<size_t>(index)].readFault = fail;
}

void CLoopbackBus::SetQuietUs(int index, std::int64_t nQuietUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Valid(index))
        m_devices[static_cast<size_t>(index)].quietUs = nQuietUs;
}

std::int64_t CLoopbackBus::QuietUs(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(index) ? m_devices[static_cast<size_t>(index)].quietUs : 0;
}

void CLoopbackBus::SetInputFrame(int index, const Frame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Valid(index))
        m_devices[static_cast<size_t>(index)].input = frame;
}

CLoopbackBus::Frame CLoopbackBus::LastOutput(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(index) ? m_devices[static_cast<size_t>(index)].output : Frame{};
}

CLoopbackBus::Stats CLoopbackBus::GetStats(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(index) ? m_devices[static_cast<size_t>(index)].stats : Stats{};
}

int CLoopbackBus::TotalOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The open flag is a single bool, so a device opened twice and then closed once counts as not
    // open.
    return static_cast<int>(std::count_if(m_devices.begin(), m_devices.end(),
                                          [](const Device& d) { return d.stats.open; }));
}

std::vector<std::u16string> CLoopbackBus::Ids() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::u16string> ids;
    for (int i = 0; i < static_cast<int>(m_devices.size()); ++i)
        ids.push_back(idFor(i));
    return ids;
}

bool CLoopbackBus::OpenDevice(const std::u16string& id, int& index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < static_cast<int>(m_devices.size()); ++i) {
        // Ids are rebuilt for each attached index and compared, so an id opens only while its
        // index is below the device count. An id already open can be opened again, which adds to
        // opens.
        if (idFor(i) == id) {
            auto& d = m_devices[static_cast<size_t>(i)];
            ++d.stats.opens;
            d.stats.open = true;
            index = i;
            return true;
        }
    }
    return false;
}

void CLoopbackBus::CloseDevice(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Valid(index))
        return;
    auto& d = m_devices[static_cast<size_t>(index)];
    ++d.stats.closes;
    d.stats.open = false;
}

bool CLoopbackBus::WriteDevice(int index, const std::uint8_t* frame, int nLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A removed device returns here before any counter moves, so its writes appear in no stats.
    if (!Valid(index))
        return false;  // unplugged
    auto& d = m_devices[static_cast<size_t>(index)];
    // Counted and logged before the fault check, so a faulted write adds to both writes and
    // failedWrites.
    ++d.stats.writes;
    Log(d.stats, 'w');
    if (d.fault) {
        ++d.stats.failedWrites;
        return false;
    }
    // Copies min(nLength, 513) bytes to the start of the output frame and leaves the rest as it
    // was: a 100-byte write after a 513-byte one changes only the first 100 bytes.
    const int n = std::min(nLength, static_cast<int>(d.output.size()));
    std::copy(frame, frame + n, d.output.begin());
    return true;
}

bool CLoopbackBus::ReadDevice(int index, std::uint8_t* frame, int nLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Valid(index))
        return false;
    auto& d = m_devices[static_cast<size_t>(index)];
    ++d.stats.reads;
    Log(d.stats, 'r');
    if (d.readFault)
        return false;
    // Reads likewise copy at most 513 bytes of the input frame. While readFault is set, the
    // caller's buffer is left untouched.
    const int n = std::min(nLength, static_cast<int>(d.input.size()));
    std::copy(d.input.begin(), d.input.begin() + n, frame);
    return true;
}
