// bench-links: kalvo_console kalvo_res
// Fader to wire: a built desk with row 1 on lever A and the real 20 ms
// refresh sending Art-Net to a receiver on loopback. Each round moves the
// lever to a new level at a random point in time and times until an ArtDmx
// carrying the new value of channel 1 arrives. Two runs in one process: the
// tick alone, then with changes sent between ticks; beside them, a bare
// thread sleeping to 20 ms deadlines gives the machine's own lateness.
// Prints p50/p99/max over the rounds (default 1000 a run, KALVO_ROUNDS
// overrides).
#include "bench/BenchConsoleView.h"
#include "console/CVudConsole.h"
#include "desk/CCross1Fader.h"
#include "desk/CVudFader.h"
#include "drmx/CArtNetBackend.h"
#include "drmx/CDrMXRegistry.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/MMTimer.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {
constexpr std::uint16_t kPort = 16454;

int openReceiver()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("bind 127.0.0.1:16454");
        std::exit(1);
    }
    return fd;
}

// The kernel's arrival time of the packet just received, microseconds.
std::int64_t arrivalUs(int fd)
{
    timeval tv{};
    if (::ioctl(fd, SIOCGSTAMP, &tv) != 0)
        return 0;
    return static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

std::int64_t realNowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Waits for an ArtDmx whose slot 1 is `want`; false after 500 ms. Any
// packet that arrived before moveUs moves lastBeforeUs on.
bool awaitSlot1(int fd, std::uint8_t want, std::int64_t moveUs = 0, std::int64_t* lastBeforeUs = nullptr)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    std::uint8_t buf[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        const std::int64_t at = arrivalUs(fd);
        if (lastBeforeUs && at < moveUs)
            *lastBeforeUs = std::max(*lastBeforeUs, at);
        if (n >= 19 && std::memcmp(buf, "Art-Net", 8) == 0 && buf[8] == 0x00 && buf[9] == 0x50 && buf[18] == want)
            return true;
    }
}
double at(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * q))];
}

// One run: rounds lever moves with the refresh started as asked, up and
// down from home; the milliseconds from each move to its packet, sorted.
std::vector<double> run(CVudConsole* console, int fd, CPoint home, int rounds, bool bWakeOnChange, int& missed,
                        std::vector<double>& free)
{
    DmxResetRefresh();
    UINT timer = DmxStartRefresh(bWakeOnChange);
    while (DmxDeviceCount() == 0)
        Sleep(5);

    CRect rc;
    const CPoint knob = console->m_aLevers[0]->GetKnobRect(rc).CenterPoint();
    console->OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
    console->OnMouseMove(MK_LBUTTON, home.x, home.y);  // back where every run starts
    awaitSlot1(fd, console->m_aOutChans[1]->GetLevel());
    std::vector<double> ms;
    std::int64_t lastBeforeUs = 0;
    missed = 0;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        // Moves at random points in time, each 0 to 99 ms after the one
        // before (not after its packet), so they fall anywhere in a tick
        // and anywhere in the device's pacing.
        next += std::chrono::milliseconds(std::rand() % 100);
        std::this_thread::sleep_until(next);
        // Up and down the travel, a different level every round.
        const int step = 1 + (i % 200);
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t moveUs = realNowUs();
        console->OnMouseMove(MK_LBUTTON, home.x, home.y - step);
        const std::uint8_t want = console->m_aOutChans[1]->GetLevel();
        if (!awaitSlot1(fd, want, moveUs, &lastBeforeUs)) {
            ++missed;
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // The line was free: no packet in the last frame's time before the move.
        if (moveUs - lastBeforeUs >= 22700)
            free.push_back(ms.back());
    }
    console->OnLButtonUp(0, 0, 0);
    DmxShutdown(timer, {});
    std::sort(ms.begin(), ms.end());
    std::sort(free.begin(), free.end());
    return ms;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    const char* env = std::getenv("KALVO_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 1000;

    const int fd = openReceiver();
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CArtNetBackend>(0, "127.0.0.1", kPort, 0)});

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

    int missedTick = 0;
    int missedWake = 0;
    std::vector<double> tickFree;
    std::vector<double> wakeFree;
    const auto tick = run(console, fd, home, rounds, false, missedTick, tickFree);
    const auto wake = run(console, fd, home, rounds, true, missedWake, wakeFree);
    stop = true;
    bareThread.join();
    delete console;
    ::close(fd);

    if (tick.empty() || wake.empty() || bare.empty() || tickFree.empty() || wakeFree.empty()) {
        std::printf("no value arrived\n");
        return 1;
    }
    std::sort(bare.begin(), bare.end());
    std::printf("fader to wire over Art-Net on loopback, %d rounds a run\n", rounds);
    std::printf("  tick only        ms: p50 %6.2f p99 %6.2f max %6.2f (%d missed)\n", at(tick, 0.5), at(tick, 0.99),
                tick.back(), missedTick);
    std::printf("  sent on change   ms: p50 %6.2f p99 %6.2f max %6.2f (%d missed)\n", at(wake, 0.5), at(wake, 0.99),
                wake.back(), missedWake);
    std::printf("  moves with the line free (no packet in the 22.7 ms before them):\n");
    std::printf("    tick only      ms: p50 %6.2f p99 %6.2f (%zu moves)\n", at(tickFree, 0.5), at(tickFree, 0.99),
                tickFree.size());
    std::printf("    sent on change ms: p50 %6.2f p99 %6.2f (%zu moves)\n", at(wakeFree, 0.5), at(wakeFree, 0.99),
                wakeFree.size());
    std::printf("  bare 20 ms thread, lateness ms: p50 %.3f p99 %.3f (%zu deadlines)\n", at(bare, 0.5), at(bare, 0.99),
                bare.size());
    std::printf("  sent on change / tick only: p50 %.2f p99 %.2f; p99 goal 22.7 + bare p99 = %.2f ms\n",
                at(wake, 0.5) / at(tick, 0.5), at(wake, 0.99) / at(tick, 0.99), 22.7 + at(bare, 0.99));
    return 0;
}
