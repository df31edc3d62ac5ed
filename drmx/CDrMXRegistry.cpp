/*
 * Holds the process-wide device state behind one mutex: the configured backends, a map from each
 * enumerated identifier to a weak pointer to its backend, and the open handles. Enumerate asks the
 * backends without the lock and then records what they gave. Open finds the backend by identifier
 * and asks it for a device, and Add gives that device a handle. Each open device has its own io
 * mutex, taken only after the registry lock is released. Close removes the handle before waiting
 * on io and destroying the device.
 */
#include "drmx/CDrMXRegistry.h"

#include <set>

CDrMXRegistry& CDrMXRegistry::Instance()
{
    // A function-local static: built on first use, and its initialisation is safe across threads.
    static CDrMXRegistry registry;
    return registry;
}

void CDrMXRegistry::SetBackends(std::vector<std::shared_ptr<CDrMXBackend>> backends)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_backends = std::move(backends);
    // Identifiers from earlier enumerations stop opening until Enumerate runs again.
    m_enumerated.clear();
}

std::vector<std::shared_ptr<CDrMXBackend>> CDrMXRegistry::Backends() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_backends;
}

std::vector<std::u16string> CDrMXRegistry::Enumerate()
{
    const auto backends = Backends();
    std::vector<std::u16string> ids;
    std::map<std::u16string, std::weak_ptr<CDrMXBackend>> found;
    for (const auto& backend : backends) {
        // A backend may probe hardware or the network: no lock held here.
        for (auto& id : backend->Enumerate()) {
            // Empty, over-long and repeated identifiers are skipped; the first backend to give an
            // identifier keeps it.
            if (id.empty() || id.size() >= DRMX_ID_LIMIT || found.count(id))
                continue;
            found.emplace(id, backend);
            ids.push_back(std::move(id));
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // These are merged into the identifiers recorded since the last SetBackends rather than
    // replacing them.
    for (auto& [id, backend] : found)
        m_enumerated[id] = backend;
    return ids;
}

std::uint32_t CDrMXRegistry::Open(const std::u16string& id)
{
    std::shared_ptr<CDrMXBackend> backend;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_enumerated.find(id);
        if (it != m_enumerated.end())
            backend = it->second.lock();
    }
    return backend ? OpenWith(backend, id) : 0;
}

std::uint32_t CDrMXRegistry::OpenWith(const std::shared_ptr<CDrMXBackend>& backend, const std::u16string& id)
{
    if (!backend)
        return 0;
    auto device = backend->Open(id);
    return device ? Add(std::move(device)) : 0;
}

std::uint32_t CDrMXRegistry::Add(std::unique_ptr<CDrMXDevice> device)
{
    auto entry = std::make_shared<OpenDevice>();
    entry->device = std::move(device);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint32_t handle = m_nextHandle++;
    // 0 stays the failure value: after the counter wraps, 0 and handles still open are skipped.
    while (handle == 0 || m_open.count(handle))
        handle = m_nextHandle++;
    m_open.emplace(handle, std::move(entry));
    return handle;
}

std::shared_ptr<CDrMXRegistry::OpenDevice> CDrMXRegistry::Find(std::uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : it->second;
}

bool CDrMXRegistry::Write(std::uint32_t handle, const std::uint8_t* frame, int nLength, int nTimeoutMs)
{
    auto entry = Find(handle);
    if (!entry)
        return false;
    std::lock_guard<std::mutex> io(entry->io);
    return entry->device->Write(frame, nLength, nTimeoutMs);
}

bool CDrMXRegistry::Read(std::uint32_t handle, std::uint8_t* frame, int nLength, int nTimeoutMs)
{
    auto entry = Find(handle);
    if (!entry)
        return false;
    std::lock_guard<std::mutex> io(entry->io);
    return entry->device->Read(frame, nLength, nTimeoutMs);
}

DrMXProblem CDrMXRegistry::Problem(std::uint32_t handle) const
{
    auto entry = Find(handle);
    // The device is not touched while a transfer may run: its problem is atomic.
    return entry && entry->device ? entry->device->LastProblem() : DrMXProblem::DeviceLost;
}

bool CDrMXRegistry::GetReport(std::uint32_t handle, Report& report) const
{
    auto entry = Find(handle);
    if (!entry)
        return false;
    // Under the device's own lock, so that a close cannot take it away meanwhile.
    std::lock_guard<std::mutex> io(entry->io);
    if (!entry->device)
        return false;
    report.nFramesOut = entry->device->FramesOut();
    report.bResting = entry->device->IsResting();
    report.nQuietUs = entry->device->QuietForUs();
    report.peer = entry->device->Peer(&report.strPeerName);
    return true;
}

void CDrMXRegistry::Close(std::uint32_t handle)
{
    std::shared_ptr<OpenDevice> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(handle);
        if (it == m_open.end())
            return;
        // The entry leaves the map under the registry lock, so no later Find returns it, and the
        // device is destroyed outside that lock.
        entry = std::move(it->second);
        m_open.erase(it);
    }
    // Wait for a transfer in progress, then close the interface here.
    std::lock_guard<std::mutex> io(entry->io);
    entry->device.reset();
}

int CDrMXRegistry::OpenCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_open.size());
}
