/*
 * Presents one OLA universe as a single device whose id is "OLA" plus the configuration index.
 * Enumeration only probes the daemon's port with a short TCP connect on the loopback address. Open
 * and ListUniverses go through COlaModule, which loads the client library on first use, and Open
 * hands it the configured output and input universes to build the device.
 */
#include "drmx/COlaBackend.h"

#include "drmx/COlaModule.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

COlaBackend::COlaBackend(int nConfigIndex, unsigned outputUniverse, long long inputUniverse)
    : m_nConfigIndex(nConfigIndex), m_outputUniverse(outputUniverse), m_inputUniverse(inputUniverse)
{
}

std::u16string COlaBackend::Id() const
{
    // Configuration index 3 gives "OLA3"; the ASCII text is widened byte by byte.
    const std::string text = "OLA" + std::to_string(m_nConfigIndex);
    return std::u16string(text.begin(), text.end());
}

bool COlaBackend::ServerAnswers(std::uint16_t port, int nTimeoutMs)
{
    // Non-blocking, so connect returns at once with EINPROGRESS, and poll bounds the wait to
    // nTimeoutMs.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // Success needs the socket to become writable within the timeout with no SO_ERROR set. A
        // refused connection also makes it writable, but with an error, so it counts as no answer.
        ok = poll(&p, 1, nTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    close(fd);
    return ok;
}

std::vector<std::u16string> COlaBackend::Enumerate()
{
    // A plain probe first: libola's own connection attempt is heavier, and
    // this runs on every enumeration while no device is open.
    if (!ServerAnswers(SERVER_PORT, 100)) {
        SetProblem(DrMXProblem::ServerNotRunning);
        return {};
    }
    SetProblem(DrMXProblem::None);
    return {Id()};
}

std::unique_ptr<CDrMXDevice> COlaBackend::Open(const std::u16string& id)
{
    // Only this backend's own id opens; any other id returns nullptr without setting a problem.
    if (id != Id())
        return nullptr;
    const COlaModule* pModule = COlaModule::Get();
    if (!pModule) {
        // Said once: the refresh keeps looking, and it stays missing.
        static std::once_flag said;
        std::call_once(said, [] { std::fprintf(stderr, "kalvo-cf: ola: %s\n", COlaModule::Error().c_str()); });
        SetProblem(DrMXProblem::OpenFailed);
        return nullptr;
    }
    std::unique_ptr<CDrMXDevice> device = pModule->Open(m_outputUniverse, m_inputUniverse);
    // A loaded module that returns no device means the daemon did not answer, so this is reported
    // as the server not running rather than as an open failure.
    if (!device)
        SetProblem(DrMXProblem::ServerNotRunning);
    return device;
}

std::vector<COlaBackend::Universe> COlaBackend::ListUniverses(int nTimeoutMs)
{
    // Same probe as Enumerate, so a missing daemon never causes the module to be loaded just to
    // list universes.
    if (!ServerAnswers(SERVER_PORT, 100))
        return {};
    const COlaModule* pModule = COlaModule::Get();
    return pModule ? pModule->ListUniverses(nTimeoutMs) : std::vector<Universe>();
}
