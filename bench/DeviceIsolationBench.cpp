// bench-links: kalvo_output
// Devices that fail one at a time, with the real 20 ms refresh timer:
//  1. a USB Pro widget (a pseudo-terminal played by this program) beside an
//     Art-Net node on loopback, the level changing all the time: the node's
//     frame intervals with the widget healthy, then with its line stalled
//     (it stops reading), and their ratio;
//  2. once the line drains again: how long until the widget carries the
//     level set while it was stalled;
//  3. what the status record adds to a transfer: the read and write of a
//     loopback device alone, and through its place (which keeps the status),
//     interleaved in one run.
#include "drmx/CArtNetPacket.h"
#include "drmx/CDrMXConfig.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBus.h"
#include "drmx/CUsbProParser.h"
#include "output/CDmxPlace.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/MMTimer.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, int p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// A widget on a pseudo-terminal: answers the serial-number request, keeps
// slot 1 of the last frame, and can stop reading.
class Widget
{
public:
    Widget()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        grantpt(m_master);
        unlockpt(m_master);
        m_path = ptsname(m_master);
        m_keep = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        tcgetattr(m_keep, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_keep, TCSANOW, &tio);
        m_thread = std::thread([this] { Run(); });
    }
    ~Widget()
    {
        m_stop = true;
        m_thread.join();
        close(m_keep);
        close(m_master);
    }
    const std::string& Path() const { return m_path; }
    std::atomic<bool> reading{true};
    std::atomic<int> slot1{-1};

private:
    void Run()
    {
        std::vector<std::uint8_t> buf;
        std::uint8_t chunk[4096];
        while (!m_stop) {
            if (!reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd p{m_master, POLLIN, 0};
            poll(&p, 1, 10);
            const ssize_t n = read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            buf.insert(buf.end(), chunk, chunk + n);
            for (;;) {
                auto s = std::find(buf.begin(), buf.end(), 0x7E);
                buf.erase(buf.begin(), s);
                if (buf.size() < 4)
                    break;
                const size_t len = buf[2] | (buf[3] << 8);
                if (buf.size() < len + 5)
                    break;
                if (buf[len + 4] == 0xE7) {
                    if (buf[1] == CUsbProParser::LABEL_SERIAL) {
                        const std::uint8_t serial[4] = {0x78, 0x56, 0x34, 0x12};
                        const auto reply = CUsbProParser::Message(CUsbProParser::LABEL_SERIAL, serial, 4);
                        [[maybe_unused]] auto w = write(m_master, reply.data(), reply.size());
                    } else if (buf[1] == CUsbProParser::LABEL_SEND_DMX && len >= 2) {
                        slot1 = buf[5];
                    }
                }
                buf.erase(buf.begin(), buf.begin() + static_cast<long>(buf[len + 4] == 0xE7 ? len + 5 : 1));
            }
        }
    }

    int m_master = -1;
    int m_keep = -1;
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An Art-Net node on loopback that notes when each ArtDmx arrives.
class Node
{
public:
    Node()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Node()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }
    std::vector<double> TakeIntervals()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> v;
        for (size_t i = 1; i < m_arrivals.size(); ++i)
            v.push_back(ms(m_arrivals[i] - m_arrivals[i - 1]));
        m_arrivals.clear();
        return v;
    }

private:
    void Run()
    {
        std::uint8_t buf[2048];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
            CArtNetPacket::Dmx dmx;
            if (n > 0 && CArtNetPacket::Parse(buf, static_cast<size_t>(n), dmx) == CArtNetPacket::Kind::Dmx) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_arrivals.push_back(Clock::now());
            }
        }
    }
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_arrivals;
    std::thread m_thread;
};

void isolation(int seconds)
{
    Widget widget;
    Node node;
    CDrMXConfig::Apply({QString::fromStdString("usbpro://" + widget.Path()),
                        QStringLiteral("artnet://127.0.0.1:%1/0").arg(node.Port())});
    COutChan first;
    first.AddPatch(1);
    COutChan second;
    second.AddPatch(513);
    UINT timer = DmxStartRefresh();
    // The level changes faster than frames go out, so every frame is a new one.
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        for (int i = 0; !stop; ++i) {
            second.SetLevel(static_cast<BYTE>(i % 256));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    while (DmxDeviceCount() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    node.TakeIntervals();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto healthy = node.TakeIntervals();
    widget.reading = false;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto stalled = node.TakeIntervals();

    first.SetLevel(123);  // while the widget is away
    const auto back = Clock::now();
    widget.reading = true;
    while (widget.slot1 != 123 && Clock::now() - back < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double returnMs = ms(Clock::now() - back);

    stop = true;
    mover.join();
    DmxShutdown(timer, {});
    std::printf("Art-Net frame interval, USB Pro beside it healthy: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu frames)\n",
                percentile(healthy, 50), percentile(healthy, 99), percentile(healthy, 100), healthy.size() + 1);
    std::printf("Art-Net frame interval, USB Pro beside it stalled: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu frames)\n",
                percentile(stalled, 50), percentile(stalled, 99), percentile(stalled, 100), stalled.size() + 1);
    std::printf("  stalled / healthy: p99 %.3f, frames %.3f\n", percentile(stalled, 99) / percentile(healthy, 99),
                static_cast<double>(stalled.size()) / static_cast<double>(healthy.size()));
    std::printf("USB Pro line drains again: carries the current level after %.0f ms\n", returnMs);
}

// Nanoseconds per call of f over n calls.
template <typename F>
double perCall(F&& f, int n)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
}

void statusCost()
{
    CDrMXConfig::Apply({QStringLiteral("loopback://2")});
    const auto backend = CDrMXRegistry::Instance().Backends().front();
    CDmxPlace place(backend, 0, 0);
    const auto found = CDmxLookup::LookNow(backend, 0);
    CDoctorMX device;
    device.SetHandle(found.hDevice);
    // A reader that copies the snapshot as the status line would, often.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            volatile auto s = place.Status().nFramesSent;
            (void)s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Short rounds, the two kinds taking turns, the best of each: the
    // machine's own stalls fall on both alike and drop out.
    double bare = 1e30;
    double kept = 1e30;
    for (int round = 0; round < 200; ++round) {
        bare = std::min(bare, perCall([&] { device.ReadFrame(); device.WriteFrame(); }, 2000));
        kept = std::min(kept, perCall([&] { place.Transfer(device, DmxNowMs()); }, 2000));
    }
    stop = true;
    reader.join();
    DrMX_Close(found.hDevice);
    std::printf("Transfer of one loopback device: bare %.0f ns, with the status record %.0f ns (ratio %.3f)\n", bare,
                kept, kept / bare);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    isolation(seconds);
    statusCost();
    return 0;
}
