// bench-links: kalvo_remote kalvo_res
// OSC to wire, next to the pointer path in the same run: a built desk with
// row 1 on lever A, the real refresh sending Art-Net to a receiver on
// loopback, and the remote inputs listening for OSC on loopback. Rounds
// alternate in blocks between a pointer drag of lever A and an OSC message
// /kalvo/lever/a; each round times from the move (or the send) until an
// ArtDmx carrying the new level of channel 1 arrives. Then the cost of 1000
// OSC messages a second: the process's CPU time over 5 s with a sender
// process at that rate, less the same 5 s without it.
// KALVO_ROUNDS (default 500 per path) sets the rounds.
#include "bench/BenchConsoleView.h"
#include "console/CVudConsole.h"
#include "control/CDeskControl.h"
#include "desk/CCross1Fader.h"
#include "desk/CVudFader.h"
#include "drmx/CArtNetBackend.h"
#include "drmx/CDrMXRegistry.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/MMTimer.h"
#include "remote/CRemoteHub.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr std::uint16_t kArtPort = 16455;
using Clock = std::chrono::steady_clock;

int udpSocket(std::uint16_t nPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    return fd;
}

QByteArray leverMessage(int nLevel)
{
    lo_message msg = lo_message_new();
    lo_message_add_int32(msg, nLevel);
    size_t nSize = 0;
    void* p = lo_message_serialise(msg, "/kalvo/lever/a", nullptr, &nSize);
    QByteArray bytes(static_cast<const char*>(p), static_cast<qsizetype>(nSize));
    std::free(p);
    lo_message_free(msg);
    return bytes;
}

void sendTo(int fd, int nPort, const QByteArray& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(nPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Runs the event loop and reads Art-Net until slot 1 is what fnWant says
// (-1 while it does not know yet); false after 500 ms.
template <class Want>
bool awaitSlot1(int fd, Want fnWant)
{
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    std::uint8_t buf[1024];
    while (Clock::now() < until) {
        QCoreApplication::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) {
            // Both paths wait the same way: the event loop gets its turn at once.
            pollfd q{fd, POLLIN, 0};
            ::poll(&q, 1, 1);
            continue;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        const int nWant = fnWant();
        if (nWant >= 0 && n >= 19 && std::memcmp(buf, "Art-Net", 8) == 0 && buf[8] == 0x00 && buf[9] == 0x50 &&
            buf[18] == nWant)
            return true;
    }
    return false;
}

// Prints the percentiles; returns p50 and p99 (0 when nothing arrived).
std::pair<double, double> report(const char* pszWhat, std::vector<double>& ms, int nMissed)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("  %s: no value arrived\n", pszWhat);
        return {0, 0};
    }
    const double p50 = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("  %-8s %4zu rounds (%d missed)  ms: p50 %.2f p99 %.2f max %.2f\n", pszWhat, ms.size(), nMissed, p50,
                p99, ms.back());
    return {p50, p99};
}

double cpuSeconds()
{
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the time given; returns the CPU seconds the process took.
double runFor(int nMs)
{
    const double fStart = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(nMs, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuSeconds() - fStart;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    const char* env = std::getenv("KALVO_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 500;

    const int art = udpSocket(kArtPort);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CArtNetBackend>(0, "127.0.0.1", kArtPort, 0)});

    CKalvoCFDoc doc;
    BenchConsoleView view;
    view.m_pDoc = &doc;
    auto* console = new CVudConsole;
    console->Build(&view);
    console->m_aFaders[0]->SetLevel(255);  // row 1, channel 1 at full
    console->m_aLevers[0]->SelectRow(1);
    auto* control = new CDeskControl(console);
    auto* hub = new CRemoteHub(control);
    if (!hub->StartOsc(QStringLiteral("127.0.0.1:0")))
        return 1;
    const int nOscPort = hub->Osc().LocalPort();
    const int sender = udpSocket(0);

    UINT timer = DmxStartRefresh();
    while (DmxDeviceCount() == 0)
        Sleep(5);

    auto out1 = [&] { return static_cast<int>(console->m_aOutChans[1]->GetLevel()); };
    std::vector<double> pointerMs, oscMs;
    int pointerMissed = 0, oscMissed = 0;
    CRect rc;
    for (int block = 0; block < rounds / 10; ++block) {
        // Ten rounds by the pointer, holding the lever...
        const CPoint knob = console->m_aLevers[0]->GetKnobRect(rc).CenterPoint();
        console->OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
        for (int i = 0; i < 10; ++i) {
            const int before = out1();
            const int dy = (block % 2 ? 1 : -1) * (1 + (i * 7 + block) % 40);
            const auto start = Clock::now();
            console->OnMouseMove(MK_LBUTTON, knob.x, knob.y + dy);
            const int want = out1();
            if (want == before)
                continue;
            if (awaitSlot1(art, [&] { return want; }))
                pointerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            else
                ++pointerMissed;
            Sleep(static_cast<DWORD>(std::rand() % 25));
        }
        console->OnLButtonUp(0, 0, 0);
        // ...ten by OSC.
        for (int i = 0; i < 10; ++i) {
            const int level = (control->GetLever(0) + 1 + (i * 37 + block * 11) % 200) % 256;
            const auto start = Clock::now();
            sendTo(sender, nOscPort, leverMessage(level));
            if (awaitSlot1(art, [&] { return control->GetLever(0) == level ? out1() : -1; }))
                oscMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            else
                ++oscMissed;
            Sleep(static_cast<DWORD>(std::rand() % 25));
        }
    }
    std::printf("change to wire over Art-Net on loopback (20 ms refresh), same run:\n");
    const auto pointer = report("pointer", pointerMs, pointerMissed);
    const auto osc = report("OSC", oscMs, oscMissed);
    if (pointer.first > 0 && osc.first > 0)
        std::printf("  OSC / pointer: p50 %.2f  p99 %.2f\n", osc.first / pointer.first, osc.second / pointer.second);

    // 1000 messages a second from another process, against the same time idle.
    const int nSeconds = 5;
    const double fIdle = runFor(nSeconds * 1000);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        auto next = Clock::now();
        for (int i = 0;; ++i) {
            sendTo(fd, nOscPort, leverMessage(i % 256));
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
    }
    const quint64 nRefusedBefore = hub->Osc().RefusedCount();
    const double fBusy = runFor(nSeconds * 1000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::printf("1000 OSC messages/s: CPU %.1f %% of a core (idle desk %.1f %%, with messages %.1f %%), %llu refused\n",
                (fBusy - fIdle) * 100.0 / nSeconds, fIdle * 100.0 / nSeconds, fBusy * 100.0 / nSeconds,
                static_cast<unsigned long long>(hub->Osc().RefusedCount() - nRefusedBefore));

    delete hub;
    DmxShutdown(timer, [&] {
        delete control;
        delete console;
    });
    ::close(art);
    ::close(sender);
    return 0;
}
