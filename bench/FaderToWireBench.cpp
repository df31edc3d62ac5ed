// bench-links: kalvo_console kalvo_res
// Fader to wire: a built desk with row 1 on lever A and the real 20 ms
// refresh sending Art-Net to a receiver on loopback. Each round moves the
// lever to a new level and times until an ArtDmx carrying the new value of
// channel 1 arrives. Prints p50/p99/max over the rounds (default 1000,
// KALVO_ROUNDS overrides).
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
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Waits for an ArtDmx whose slot 1 is `want`; false after 500 ms.
bool awaitSlot1(int fd, std::uint8_t want)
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
        if (n >= 19 && std::memcmp(buf, "Art-Net", 8) == 0 && buf[8] == 0x00 && buf[9] == 0x50 && buf[18] == want)
            return true;
    }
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

    UINT timer = DmxStartRefresh();
    while (DmxDeviceCount() == 0)
        Sleep(5);

    CRect rc;
    const CPoint knob = console->m_aLevers[0]->GetKnobRect(rc).CenterPoint();
    console->OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
    std::vector<double> ms;
    int missed = 0;
    for (int i = 0; i < rounds; ++i) {
        // Up and down the travel, a different level every round.
        const int step = 1 + (i % 200);
        const auto start = std::chrono::steady_clock::now();
        console->OnMouseMove(MK_LBUTTON, knob.x, knob.y - step);
        const std::uint8_t want = console->m_aOutChans[1]->GetLevel();
        if (!awaitSlot1(fd, want)) {
            ++missed;
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // The next move falls anywhere in a tick: 0 to 24 ms later.
        Sleep(static_cast<DWORD>(std::rand() % 25));
    }
    console->OnLButtonUp(0, 0, 0);
    DmxShutdown(timer, [&] { delete console; });
    ::close(fd);

    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("no value arrived\n");
        return 1;
    }
    std::printf("fader to wire over Art-Net on loopback, %zu rounds (%d missed)\n", ms.size(), missed);
    std::printf("  ms: p50 %.2f p99 %.2f max %.2f\n", ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
                ms.back());
    return 0;
}
