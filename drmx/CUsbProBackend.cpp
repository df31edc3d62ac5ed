#include "drmx/CUsbProBackend.h"

#include "drmx/CUsbProParser.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProbeTimeoutMs = 250;
constexpr auto kProbeRetryPause = std::chrono::seconds(2);

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

bool namesWidget(const std::string& text)
{
    const std::string s = lower(text);
    return s.find("enttec") != std::string::npos || s.find("dmx_usb_pro") != std::string::npos;
}

std::string readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string resolved(const std::string& path)
{
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf))
        return {};
    return buf;
}

std::vector<std::string> dirEntries(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Raw 8N1, no flow control, no character processing. The speed is a dummy
// for this widget (a USB FIFO) but must be set to something.
bool configure(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN 0 a read of an empty port returns 0, which could not be told
    // from a hang-up; with 1 it fails with EAGAIN (the port is non-blocking).
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Serial programs (OLA's daemon among them) announce a port they use with a
// lock file holding their PID; a port so held by a live process is left alone.
bool lockedByOtherProgram(const std::string& path, const std::vector<std::string>& lockDirs)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (const std::string& dir : lockDirs) {
        std::ifstream in(dir + "/LCK.." + name);
        long pid = 0;
        if (in >> pid && pid > 0 && pid != static_cast<long>(getpid())
            && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            return true;
    }
    return false;
}

// Opens a port raw; -1 when it cannot be opened or another of our devices
// (in this or another desk) holds it. exclusive also keeps other programs
// out for as long as it stays open.
int openPort(const std::string& path, bool exclusive, const std::vector<std::string>& lockDirs)
{
    if (lockedByOtherProgram(path, lockDirs))
        return -1;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !configure(fd)) {
        close(fd);
        return -1;
    }
    if (exclusive)
        ioctl(fd, TIOCEXCL);
    // Stale input only: flushing output here as well can leave a line that
    // had stalled (a pseudo-terminal, at least) holding what is written next
    // for seconds.
    tcflush(fd, TCIFLUSH);
    return fd;
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class IoResult { Done, TimedOut, Lost };

// Writes bytes from offset on until all are out or the deadline passes;
// offset tells how far it got.
IoResult writeUntil(int fd, const std::vector<std::uint8_t>& bytes, std::size_t& offset, Clock::time_point deadline)
{
    while (offset < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + offset, bytes.size() - offset);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return IoResult::Lost;
        const int wait = remainingMs(deadline);
        if (wait <= 0)
            return IoResult::TimedOut;
        pollfd p{fd, POLLOUT, 0};
        const int r = poll(&p, 1, wait);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return IoResult::Lost;
        if (r == 0)
            return IoResult::TimedOut;
    }
    return IoResult::Done;
}

// Reads what the port has now into the parser. false when the port is gone
// (unplugged: the tty is hung up).
bool drain(int fd, CUsbProParser& parser)
{
    std::array<std::uint8_t, 1024> buf;
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n > 0) {
            parser.Feed(buf.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A hung-up tty may still say "nothing to read"; poll tells.
            pollfd p{fd, POLLIN, 0};
            return !(poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)));
        }
        return false;  // 0: end of file after a hang-up; other errors: gone
    }
}

// Output goes through a writer thread of the device's own, so that a line
// that stops taking bytes holds up nothing but this device: Write hands the
// newest frame over and returns at once; the writer sends it whole (a cut
// message is finished before the next, or the widget would read the next
// message as its data).
class CUsbProDevice : public CDrMXDevice
{
public:
    CUsbProDevice(int fd, std::string path, std::shared_ptr<CUsbProBackend::OpenPorts> open)
        : m_fd(fd), m_path(std::move(path)), m_open(std::move(open)),
          m_parser([this](std::uint8_t label, const std::vector<std::uint8_t>& data) { OnMessage(label, data); })
    {
        m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_writer = std::thread([this] { RunWriter(); });
    }

    ~CUsbProDevice() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        Wake();
        m_writer.join();
        close(m_wakeFd);
        ioctl(m_fd, TIOCNXCL);
        int queued = 0;
        const bool cut = (m_unsentOffset > 0 && m_unsentOffset < m_unsent.size())
            || ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued > 0;
        tcflush(m_fd, TCOFLUSH);  // bytes a stalled line never took would hold up the close
        close(m_fd);
        std::lock_guard<std::mutex> lock(m_open->mutex);
        m_open->byPath.erase(m_path);
        if (cut)
            m_open->cut.insert(m_path);
    }

    // false when the line is gone, or when the writer has been busy with an
    // earlier frame for longer than nTimeoutMs.
    bool Write(const std::uint8_t* frame, int nLength, int nTimeoutMs) override
    {
        if (!m_lost && hungUp(m_fd))
            m_lost = true;
        if (m_lost) {
            SetProblem(DrMXProblem::DeviceLost);
            return false;
        }
        auto message = CUsbProParser::SendDmxMessage(frame, nLength);
        if (message.empty())
            return false;
        bool stalled = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_next = std::move(message);
            m_haveNext = true;
            stalled = m_busy && Clock::now() - m_busySince > std::chrono::milliseconds(std::max(nTimeoutMs, 0));
        }
        Wake();
        if (stalled)
            SetProblem(DrMXProblem::WriteTimedOut);
        return !stalled;
    }

    // The widget repeats its last frame by itself. Input it sends must be
    // drained as it comes, and a frame still on its way keeps the ticks
    // (a stalled line is noticed at their pace).
    std::int64_t QuietForUs() const override
    {
        if (m_haveInput || m_lost)
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_busy || m_haveNext ? 0 : SelfRepeatingQuietUs;
    }

    bool Read(std::uint8_t* frame, int nLength, int) override
    {
        if (!m_lost && !drain(m_fd, m_parser))
            m_lost = true;
        if (!m_haveInput || nLength <= 0)
            return false;
        std::copy_n(m_input.begin(), std::min<std::size_t>(static_cast<std::size_t>(nLength), m_input.size()), frame);
        return true;
    }

private:
    static bool hungUp(int fd)
    {
        pollfd p{fd, 0, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    void Wake()
    {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
    }

    void RunWriter()
    {
        std::vector<std::uint8_t>& unsent = m_unsent;
        std::size_t& offset = m_unsentOffset;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
                if (offset >= unsent.size()) {
                    m_busy = false;
                    if (m_haveNext) {
                        unsent.swap(m_next);
                        offset = 0;
                        m_haveNext = false;
                        m_busy = true;
                        m_busySince = Clock::now();
                    }
                }
            }
            if (m_lost) {
                unsent.clear();
                offset = 0;
            }
            const bool sending = offset < unsent.size();
            if (sending) {
                const ssize_t n = ::write(m_fd, unsent.data() + offset, unsent.size() - offset);
                if (n > 0) {
                    offset += static_cast<std::size_t>(n);
                    if (offset == unsent.size())
                        CountFrameOut();
                    continue;
                }
                if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                    m_lost = true;
                    unsent.clear();
                    offset = 0;
                }
            }
            // Wait for room on the line (while sending) or for a new frame.
            pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {sending ? m_fd : -1, POLLOUT, 0}};
            const int r = poll(fds, 2, 250);
            if (r > 0 && (fds[0].revents & POLLIN)) {
                std::uint64_t count;
                [[maybe_unused]] auto got = ::read(m_wakeFd, &count, sizeof count);
            }
            if (r > 0 && sending && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
                m_lost = true;
        }
    }

private:
    void OnMessage(std::uint8_t label, const std::vector<std::uint8_t>& data)
    {
        if (label == CUsbProParser::LABEL_RECEIVED_DMX && CUsbProParser::ReceivedDmxToFrame(data, m_input.data()))
            m_haveInput = true;
    }

    int m_fd;
    std::string m_path;
    std::shared_ptr<CUsbProBackend::OpenPorts> m_open;
    CUsbProParser m_parser;
    std::array<std::uint8_t, 513> m_input{};
    bool m_haveInput = false;
    std::atomic<bool> m_lost{false};  // the line hung up (unplugged)

    int m_wakeFd = -1;
    std::thread m_writer;
    mutable std::mutex m_mutex;  // guards the hand-over to the writer
    bool m_stop = false;
    std::vector<std::uint8_t> m_next;
    bool m_haveNext = false;
    bool m_busy = false;  // the writer holds a frame not yet fully out
    Clock::time_point m_busySince;
    // The writer's message and how far it got (writer thread, then the destructor).
    std::vector<std::uint8_t> m_unsent;
    std::size_t m_unsentOffset = 0;
};

}  // namespace

CUsbProBackend::CUsbProBackend(int nConfigIndex, std::string path, CUsbProScanRoots roots)
    : m_nConfigIndex(nConfigIndex), m_path(std::move(path)), m_roots(std::move(roots))
{
}

std::vector<std::string> CUsbProBackend::Candidates(const CUsbProScanRoots& roots)
{
    std::vector<std::string> found;
    auto add = [&found](const std::string& path) {
        const std::string real = resolved(path);
        if (!real.empty() && std::find(found.begin(), found.end(), real) == found.end())
            found.push_back(real);
    };
    for (const std::string& dir : roots.byIdDirs)
        for (const std::string& name : dirEntries(dir))
            if (namesWidget(name))
                add(dir + "/" + name);
    if (!roots.sysClassTty.empty()) {
        for (const std::string& name : dirEntries(roots.sysClassTty)) {
            if (name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0)
                continue;
            // The USB device is the parent of the interface (ACM) or of the
            // interface's serial port (FTDI).
            const std::string dev = roots.sysClassTty + "/" + name + "/device";
            for (const char* up : {"/..", "/../.."}) {
                const std::string usb = dev + up;
                if (namesWidget(readLine(usb + "/manufacturer")) || namesWidget(readLine(usb + "/product"))) {
                    add(roots.devDir + "/" + name);
                    break;
                }
            }
        }
    }
    return found;
}

bool CUsbProBackend::Probe(const std::string& path, int nTimeoutMs, std::string& serial,
                           const std::vector<std::string>& lockDirs, bool* resync)
{
    const int fd = openPort(path, false, lockDirs);
    if (fd < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    bool answered = false;
    CUsbProParser parser([&](std::uint8_t label, const std::vector<std::uint8_t>& data) {
        if (label == CUsbProParser::LABEL_SERIAL && data.size() == 4 && !answered) {
            answered = true;
            serial = CUsbProParser::SerialText(data);
        }
    });
    // Longer than the longest message we send (513 data bytes and 5 of framing).
    std::vector<std::uint8_t> request(resync && *resync ? 520 : 0, 0);
    const auto message = CUsbProParser::Message(CUsbProParser::LABEL_SERIAL, nullptr, 0);
    request.insert(request.end(), message.begin(), message.end());
    std::size_t offset = 0;
    if (writeUntil(fd, request, offset, deadline) == IoResult::Done) {
        if (resync)
            *resync = false;
        while (!answered) {
            if (!drain(fd, parser))
                break;
            const int wait = remainingMs(deadline);
            if (answered || wait <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, wait) <= 0)
                break;
        }
    }
    close(fd);
    return answered;
}

std::vector<std::u16string> CUsbProBackend::Enumerate()
{
    const std::vector<std::string> ports =
        m_path.empty() ? Candidates(m_roots) : std::vector<std::string>{resolved(m_path)};

    std::lock_guard<std::mutex> lock(m_mutex);
    m_found.clear();
    std::vector<std::u16string> ids;
    DrMXProblem problem = DrMXProblem::NotFound;
    for (const std::string& port : ports) {
        if (port.empty()) {
            problem = DrMXProblem::NoSuchPort;
            continue;
        }
        {
            // A port we hold is not asked again: a request other than output
            // would turn the widget's port to input.
            std::lock_guard<std::mutex> openLock(m_open->mutex);
            auto it = m_open->byPath.find(port);
            if (it != m_open->byPath.end()) {
                m_found[it->second] = port;
                ids.push_back(it->second);
                continue;
            }
        }
        const auto now = Clock::now();
        auto retry = m_retryAfter.find(port);
        if (retry != m_retryAfter.end() && now < retry->second)
            continue;
        if (lockedByOtherProgram(port, m_roots.lockDirs)) {
            problem = DrMXProblem::PortBusy;
            continue;
        }
        std::string serial;
        bool resync = false;
        {
            std::lock_guard<std::mutex> openLock(m_open->mutex);
            resync = m_open->cut.count(port) > 0;
        }
        const bool answered = Probe(port, kProbeTimeoutMs, serial, m_roots.lockDirs, &resync);
        if (!resync) {
            std::lock_guard<std::mutex> openLock(m_open->mutex);
            m_open->cut.erase(port);
        }
        if (!answered) {
            // Only auto-detection pauses: a port named in the configuration
            // is the widget itself, asked again on every look.
            if (m_path.empty())
                m_retryAfter[port] = now + kProbeRetryPause;
            continue;
        }
        m_retryAfter.erase(port);
        std::string text = "PRO";
        if (!serial.empty()) {
            text += serial;
        } else {
            // Never programmed: name it after its port instead.
            text.push_back('-');
            text.append(port, port.find_last_of('/') + 1, std::string::npos);
            text.resize(std::min<std::size_t>(text.size(), 15));
        }
        const std::u16string id(text.begin(), text.end());
        if (m_found.count(id))
            continue;
        m_found[id] = port;
        ids.push_back(id);
    }
    SetProblem(ids.empty() ? problem : DrMXProblem::None);
    return ids;
}

std::unique_ptr<CDrMXDevice> CUsbProBackend::Open(const std::u16string& id)
{
    std::string port;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_found.find(id);
        if (it == m_found.end())
            return nullptr;
        port = it->second;
    }
    {
        std::lock_guard<std::mutex> lock(m_open->mutex);
        if (m_open->byPath.count(port))
            return nullptr;
    }
    const int fd = openPort(port, true, m_roots.lockDirs);
    if (fd < 0) {
        SetProblem(DrMXProblem::OpenFailed);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_open->mutex);
    m_open->byPath[port] = id;
    return std::make_unique<CUsbProDevice>(fd, port, m_open);
}
