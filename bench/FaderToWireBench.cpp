// bench-links: kalvo_console kalvo_res
// Fader to wire: a built desk with row 1 on lever A and the real 20 ms
// refresh sending to a peer: Art-Net and sACN to a receiver on loopback, USB
// Pro to a widget stand-in on a pseudo-terminal. Each round moves the lever
// to a new level at a random point in time and times until a frame carrying
// the new value of channel 1 arrives (the kernel's arrival stamp for a
// datagram, the moment the stand-in read the whole message for the widget).
// For each protocol, two runs in one process: the tick alone, then with
// changes sent between ticks; beside them, a bare thread sleeping to 20 ms
// deadlines gives the machine's own lateness.
// Usage: FaderToWireBench [artnet] [sacn] [usbpro]   (all three by default)
// KALVO_ROUNDS sets the rounds a run (default 1000); KALVO_GAP_MS the
// longest gap between two moves (default 100: moves 0..99 ms apart).
#include "bench/BenchConsoleView.h"
#include "console/CVudConsole.h"
#include "desk/CCross1Fader.h"
#include "desk/CVudFader.h"
#include "drmx/CArtNetBackend.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CSacnBackend.h"
#include "drmx/CSacnPacket.h"
#include "drmx/CUsbProBackend.h"
#include "drmx/CUsbProParser.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/MMTimer.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr std::uint16_t kArtNetPort = 16454;
constexpr std::uint16_t kSacnPort = 16568;
constexpr std::int64_t kFrameUs = 22700;

std::int64_t realNowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The far end of the line: a thread that notes, for every frame, when it
// arrived and the value of slot 1.
class Wire
{
public:
    virtual ~Wire() = default;

    // Waits up to 500 ms for a frame whose slot 1 is `want`; its arrival
    // time goes to arrivalUs, and the arrival of the last frame before
    // moveUs to lastBeforeUs.
    bool Await(std::uint8_t want, std::int64_t moveUs, std::int64_t& arrivalUs, std::int64_t& lastBeforeUs)
    {
        std::unique_lock lock(m_mutex);
        lastBeforeUs = m_lastTakenUs;  // every frame taken so far came before this move
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        for (;;) {
            while (!m_frames.empty()) {
                const auto [at, slot1] = m_frames.front();
                m_frames.pop_front();
                m_lastTakenUs = std::max(m_lastTakenUs, at);
                if (at < moveUs)
                    lastBeforeUs = std::max(lastBeforeUs, at);
                if (slot1 == want) {
                    arrivalUs = at;
                    return true;
                }
            }
            if (m_cv.wait_until(lock, until) == std::cv_status::timeout && m_frames.empty())
                return false;
        }
    }

protected:
    void Push(std::int64_t atUs, std::uint8_t slot1)
    {
        {
            std::lock_guard lock(m_mutex);
            m_frames.emplace_back(atUs, slot1);
        }
        m_cv.notify_one();
    }
    void StartThread() { m_thread = std::thread([this] { Run(); }); }
    void StopThread()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    virtual void Run() = 0;

    std::atomic<bool> m_stop{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::pair<std::int64_t, std::uint8_t>> m_frames;
    std::int64_t m_lastTakenUs = 0;
    std::thread m_thread;
};

// Art-Net or sACN datagrams to a port on 127.0.0.1.
class UdpWire : public Wire
{
public:
    UdpWire(std::uint16_t port, bool sacn) : m_sacn(sacn)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval stamp{};  // the first query turns arrival stamps on
        ::ioctl(m_fd, SIOCGSTAMP, &stamp);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            std::perror("bind 127.0.0.1");
            std::exit(1);
        }
        StartThread();
    }
    ~UdpWire() override
    {
        StopThread();
        ::close(m_fd);
    }

private:
    void Run() override
    {
        std::uint8_t buf[2048];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            timeval tv{};
            if (n <= 0 || ::ioctl(m_fd, SIOCGSTAMP, &tv) != 0)
                continue;
            const std::int64_t at = static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
            if (m_sacn) {
                CSacnPacket::Data d;
                if (CSacnPacket::ParseData(buf, static_cast<std::size_t>(n), d) && d.nValues >= 2 && d.values[0] == 0)
                    Push(at, d.values[1]);
            } else {
                // ArtDmx: the opcode (little-endian) at 8, slot 1 at 18.
                if (n >= 19 && std::memcmp(buf, "Art-Net", 8) == 0 && buf[8] == 0x00 && buf[9] == 0x50)
                    Push(at, buf[18]);
            }
        }
    }

    int m_fd = -1;
    bool m_sacn;
};

// A widget stand-in on a pseudo-terminal: answers the serial-number request
// and reads every output message whole.
class PtyWire : public Wire
{
public:
    PtyWire()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            std::perror("pseudo-terminal");
            std::exit(1);
        }
        m_path = ptsname(m_master);
        StartThread();
    }
    ~PtyWire() override
    {
        StopThread();
        ::close(m_master);
    }
    const std::string& Path() const { return m_path; }

private:
    void Run() override
    {
        CUsbProParser parser([this](std::uint8_t label, const std::vector<std::uint8_t>& data) {
            if (label == CUsbProParser::LABEL_SERIAL) {
                const std::uint8_t serial[] = {0x78, 0x56, 0x34, 0x12};
                const auto reply = CUsbProParser::Message(CUsbProParser::LABEL_SERIAL, serial, 4);
                (void)!::write(m_master, reply.data(), reply.size());
            } else if (label == CUsbProParser::LABEL_SEND_DMX && data.size() >= 2 && data[0] == 0) {
                Push(realNowUs(), data[1]);
            }
        });
        std::uint8_t buf[4096];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0)
                parser.Feed(buf, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EIO)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // no slave open yet
        }
    }

    int m_master = -1;
    std::string m_path;
};

double at(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * q))];
}

struct Figures
{
    std::vector<double> ms;    // move to arrival, sorted
    std::vector<double> free;  // the same for moves that found the line free
    int missed = 0;
};

// One run: rounds lever moves with the refresh started as asked, up and
// down from home.
Figures run(CVudConsole* console, Wire& wire, CPoint home, int rounds, int gapMs, bool bWakeOnChange)
{
    DmxResetRefresh();
    UINT timer = DmxStartRefresh(bWakeOnChange);
    while (DmxDeviceCount() == 0)
        Sleep(5);

    CRect rc;
    const CPoint knob = console->m_aLevers[0]->GetKnobRect(rc).CenterPoint();
    console->OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
    console->OnMouseMove(MK_LBUTTON, home.x, home.y);  // back where every run starts
    Figures f;
    std::int64_t arrivalUs = 0;
    std::int64_t lastBeforeUs = 0;
    wire.Await(console->m_aOutChans[1]->GetLevel(), 0, arrivalUs, lastBeforeUs);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        // Moves at random points in time, each 0 to gapMs-1 ms after the one
        // before (not after its frame), so they fall anywhere in a tick and
        // anywhere in the device's pacing.
        next += std::chrono::milliseconds(std::rand() % gapMs);
        std::this_thread::sleep_until(next);
        // Up and down the travel, a different level every round.
        const int step = 1 + (i % 200);
        const std::int64_t moveUs = realNowUs();
        console->OnMouseMove(MK_LBUTTON, home.x, home.y - step);
        const std::uint8_t want = console->m_aOutChans[1]->GetLevel();
        if (!wire.Await(want, moveUs, arrivalUs, lastBeforeUs)) {
            ++f.missed;
            continue;
        }
        f.ms.push_back(static_cast<double>(arrivalUs - moveUs) / 1000.0);
        // The line was free: no frame in the last frame's time before the move.
        if (moveUs - lastBeforeUs >= kFrameUs)
            f.free.push_back(f.ms.back());
    }
    console->OnLButtonUp(0, 0, 0);
    DmxShutdown(timer, {});
    std::sort(f.ms.begin(), f.ms.end());
    std::sort(f.free.begin(), f.free.end());
    return f;
}

void print(const char* name, const Figures& f)
{
    if (f.ms.empty()) {
        std::printf("    %-15s no value arrived (%d missed)\n", name, f.missed);
        return;
    }
    std::printf("    %-15s ms: p50 %6.2f p99 %6.2f max %6.2f (%d missed)", name, at(f.ms, 0.5), at(f.ms, 0.99),
                f.ms.back(), f.missed);
    if (!f.free.empty())
        std::printf("; line free p50 %5.2f p99 %5.2f (%zu moves)", at(f.free, 0.5), at(f.free, 0.99), f.free.size());
    std::printf("\n");
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;  // the sACN source identifier is kept in the settings
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    KalvoInitResources();
    const char* env = std::getenv("KALVO_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 1000;
    const char* gapEnv = std::getenv("KALVO_GAP_MS");
    const int gapMs = gapEnv ? std::max(1, std::atoi(gapEnv)) : 100;
    std::vector<std::string> protocols;
    for (int i = 1; i < argc; ++i)
        protocols.emplace_back(argv[i]);
    if (protocols.empty())
        protocols = {"artnet", "sacn", "usbpro"};

    CKalvoCFDoc doc;
    BenchConsoleView view;
    view.m_pDoc = &doc;
    auto* console = new CVudConsole;
    console->Build(&view);
    console->m_aFaders[0]->SetLevel(255);  // row 1, channel 1 at full
    console->m_aLevers[0]->SelectRow(1);
    CRect rc;
    const CPoint home = console->m_aLevers[0]->GetKnobRect(rc).CenterPoint();

    // The bare thread: how late a plain absolute sleep wakes on this machine.
    std::atomic<bool> stop{false};
    std::vector<double> bare;
    std::thread bareThread([&] {
        auto deadline = std::chrono::steady_clock::now();
        while (!stop) {
            deadline += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(deadline);
            bare.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deadline).count());
        }
    });

    std::printf("fader to wire, %d rounds a run, moves 0..%d ms apart\n", rounds, gapMs - 1);
    bool ok = true;
    std::vector<std::pair<std::string, std::pair<double, double>>> wakeFigures;
    for (const std::string& protocol : protocols) {
        std::unique_ptr<Wire> wire;
        if (protocol == "artnet") {
            wire = std::make_unique<UdpWire>(kArtNetPort, false);
            CDrMXRegistry::Instance().SetBackends({std::make_shared<CArtNetBackend>(0, "127.0.0.1", kArtNetPort, 0)});
        } else if (protocol == "sacn") {
            wire = std::make_unique<UdpWire>(kSacnPort, true);
            CDrMXRegistry::Instance().SetBackends({std::make_shared<CSacnBackend>(0, "127.0.0.1", kSacnPort, 1)});
        } else if (protocol == "usbpro") {
            auto pty = std::make_unique<PtyWire>();
            CDrMXRegistry::Instance().SetBackends({std::make_shared<CUsbProBackend>(0, pty->Path())});
            wire = std::move(pty);
        } else {
            std::fprintf(stderr, "unknown protocol %s (artnet, sacn, usbpro)\n", protocol.c_str());
            return 2;
        }
        const Figures tick = run(console, *wire, home, rounds, gapMs, false);
        const Figures wake = run(console, *wire, home, rounds, gapMs, true);
        std::printf("  %s%s\n", protocol.c_str(),
                    protocol == "usbpro" ? " (pseudo-terminal: no line speed, no pacing of its own)"
                                         : " on loopback (\"line free\": no frame in the 22.7 ms before the move)");
        print("tick only", tick);
        print("sent on change", wake);
        if (tick.ms.empty() || wake.ms.empty()) {
            ok = false;
            continue;
        }
        std::printf("    sent on change / tick only: p50 %.2f p99 %.2f\n", at(wake.ms, 0.5) / at(tick.ms, 0.5),
                    at(wake.ms, 0.99) / at(tick.ms, 0.99));
        wakeFigures.push_back({protocol, {at(wake.ms, 0.5), at(wake.ms, 0.99)}});
    }
    stop = true;
    bareThread.join();
    delete console;
    if (bare.empty())
        return 1;
    std::sort(bare.begin(), bare.end());
    std::printf("  bare 20 ms thread, lateness ms: p50 %.3f p99 %.3f (%zu deadlines)\n", at(bare, 0.5),
                at(bare, 0.99), bare.size());
    std::printf("  goals: p50 <= 3 ms; p99 <= 22.7 + bare p99 = %.2f ms\n", 22.7 + at(bare, 0.99));
    for (const auto& [protocol, figures] : wakeFigures)
        std::printf("    %-7s sent on change: p50 %.2f ms, p99 %.2f ms\n", protocol.c_str(), figures.first,
                    figures.second);
    return ok ? 0 : 1;
}
