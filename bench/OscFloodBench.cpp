// bench-links: kalvo_remote kalvo_res
// A careless or hostile device on the venue network, against a built desk
// with row 1 on lever A, the real refresh sending Art-Net to a receiver on
// loopback and OSC listening on loopback.
//
// 1. Key and pointer to wire, with and without a flood, same run. Input
//    reaches the desk as the window system's does: a byte on a pipe wakes a
//    socket notifier on the event loop, which toggles blackout (the B key)
//    or drags lever A (the pointer). Each round times from the write until an
//    ArtDmx shows the new level of channel 1. A flood is another process
//    sending one address as fast as it can over loopback. Each flood has its
//    own rounds without a flood just before it (the machine may be busy with
//    other work that comes and goes); the table gives both, and the ratio of
//    the medians.
// 2. 500 forged /kalvo/refresh: bytes that come back, naming one address
//    and port, and naming 500.
// 3. 10,000 clients that subscribed and went away, then a tablet: how long
//    until it has the whole state, and whether it hears a change.
// KALVO_ROUNDS (default 60 per path and flood) sets the rounds; KALVO_FLOODS
// (e.g. 1,4) chooses floods.
#include "bench/BenchConsoleView.h"
#include "bench/BenchFigures.h"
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
#include <QSocketNotifier>
#include <QTimer>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr std::uint16_t kArtPort = 16457;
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

QByteArray message(const char* pszPath, char cType, double fValue)
{
    lo_message msg = lo_message_new();
    if (cType == 'i')
        lo_message_add_int32(msg, static_cast<int>(fValue));
    else if (cType == 'f')
        lo_message_add_float(msg, static_cast<float>(fValue));
    size_t nSize = 0;
    void* p = lo_message_serialise(msg, pszPath, nullptr, &nSize);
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

// Runs the event loop and reads Art-Net until slot 1 is nWant; false after 10 s.
bool awaitSlot1(int fd, int nWant)
{
    const auto until = Clock::now() + std::chrono::seconds(10);
    std::uint8_t buf[1024];
    while (Clock::now() < until) {
        QCoreApplication::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n >= 19 && std::memcmp(buf, "Art-Net", 8) == 0 && buf[8] == 0x00 && buf[9] == 0x50 && buf[18] == nWant)
            return true;
    }
    return false;
}

struct Flood
{
    const char* pszName;
    std::vector<QByteArray> datagrams;  // sent in turn
};

// Bytes that arrive on these sockets until none has for nQuietMs.
std::size_t bytesUntilQuiet(const std::vector<int>& fds, int nQuietMs)
{
    std::vector<pollfd> polls;
    for (int fd : fds)
        polls.push_back({fd, POLLIN, 0});
    std::size_t nBytes = 0;
    char buf[2048];
    while (::poll(polls.data(), polls.size(), nQuietMs) > 0) {
        for (pollfd& p : polls) {
            if (!(p.revents & POLLIN))
                continue;
            const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
            if (n > 0)
                nBytes += static_cast<std::size_t>(n);
        }
    }
    return nBytes;
}
}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    const char* env = std::getenv("KALVO_ROUNDS");
    const int nRounds = env ? std::max(1, std::atoi(env)) : 60;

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
    control->SetLever(0, 200);
    auto* hub = new CRemoteHub(control);
    if (!hub->StartOsc(QStringLiteral("127.0.0.1:0")))
        return 1;
    const int nOscPort = hub->Osc().LocalPort();

    UINT timer = DmxStartRefresh();
    while (DmxDeviceCount() == 0)
        Sleep(5);
    auto out1 = [&] { return static_cast<int>(console->m_aOutChans[1]->GetLevel()); };

    // The window system's stand-in: a byte on a pipe, read on the event loop.
    int aPipe[2];
    if (::pipe(aPipe) != 0)
        return 1;
    QSocketNotifier notifier(aPipe[0], QSocketNotifier::Read);
    int nWant = -1;
    int nDragStep = 0;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(aPipe[0], &c, 1) != 1)
            return;
        if (c == 'k') {
            control->SetBlackout(!control->IsBlackout());  // what the B key does
        } else {
            CRect rc;
            const CPoint knob = console->m_aLevers[0]->GetKnobRect(rc).CenterPoint();
            // Up and back down by the same amount: the lever stays where the output shows it.
            ++nDragStep;
            const int dy = (nDragStep % 2 ? -1 : 1) * (5 + (nDragStep / 2) % 30);
            console->OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
            console->OnMouseMove(MK_LBUTTON, knob.x, knob.y + dy);
            console->OnLButtonUp(0, knob.x, knob.y + dy);
        }
        // Blackout is the output's, after the channel's level.
        nWant = control->IsBlackout() ? 0 : out1();
    });
    // One round: the input, then its level on the wire.
    auto round = [&](char c, std::vector<double>& ms, int& nMissed) {
        if (control->IsBlackout() && c == 'p')
            control->SetBlackout(false);  // a drag shows only without blackout
        nWant = -1;
        const auto start = Clock::now();
        [[maybe_unused]] const ssize_t n = ::write(aPipe[1], &c, 1);
        while (nWant < 0 && Clock::now() - start < std::chrono::seconds(10))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        if (nWant >= 0 && awaitSlot1(art, nWant))
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        else
            ++nMissed;
        Sleep(static_cast<DWORD>(std::rand() % 20));
    };

    std::vector<Flood> floods = {
        {"/kalvo/refresh", {message("/kalvo/refresh", 0, 0)}},
        {"/kalvo/subscribe", {message("/kalvo/subscribe", 0, 0)}},
        {"/kalvo/unsubscribe", {message("/kalvo/unsubscribe", 0, 0)}},
        {"/kalvo/link 0/1", {message("/kalvo/link", 'i', 1), message("/kalvo/link", 'i', 0)}},
        {"/kalvo/fader/2/5", {message("/kalvo/fader/2/5", 'i', 10), message("/kalvo/fader/2/5", 'i', 200)}},
        {"/kalvo/fadetime", {message("/kalvo/fadetime", 'f', 2.5), message("/kalvo/fadetime", 'f', 3.5)}},
        {"junk", {QByteArray("not osc!")}},
    };
    // KALVO_FLOODS=1,4,...: only those floods (by their place in the list, from 1), in that order.
    if (const char* pszOnly = std::getenv("KALVO_FLOODS")) {
        std::vector<Flood> chosen;
        for (const QString& str : QString::fromLatin1(pszOnly).split(QLatin1Char(',')))
            if (str.toInt() >= 1 && str.toInt() <= static_cast<int>(floods.size()))
                chosen.push_back(floods[static_cast<std::size_t>(str.toInt() - 1)]);
        floods = chosen;
    }
    // The flood's count of datagrams, shared with its process.
    auto* pSent = static_cast<std::atomic<long>*>(
        ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));

    struct Row
    {
        std::string strName;
        std::vector<double> key, pointer, baseKey, basePointer;
        int nMissed = 0;
        double fRate = 0;
        quint64 nStateBytes = 0;
    };
    std::vector<Row> rows;
    auto measure = [&](std::vector<double>& key, std::vector<double>& pointer, int& nMissed) {
        for (int i = 0; i < nRounds; ++i) {
            round('k', key, nMissed);
            round('p', pointer, nMissed);
        }
    };
    for (const Flood& flood : floods) {
        Row row;
        row.strName = flood.pszName;
        measure(row.baseKey, row.basePointer, row.nMissed);
        pSent->store(0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            for (long i = 0;; ++i) {
                sendTo(fd, nOscPort, flood.datagrams[static_cast<std::size_t>(i) % flood.datagrams.size()]);
                if (i % 256 == 0)
                    pSent->store(i);
            }
        }
        // The flood gets going, then the rounds.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        const long nSentBefore = pSent->load();
        const quint64 nStateBefore = hub->Osc().StateBytesSent();
        const auto start = Clock::now();
        measure(row.key, row.pointer, row.nMissed);
        const double fSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        row.fRate = static_cast<double>(pSent->load() - nSentBefore) / fSeconds;
        row.nStateBytes = static_cast<quint64>(static_cast<double>(hub->Osc().StateBytesSent() - nStateBefore) / fSeconds);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        rows.push_back(row);
        // What the flood left in the inbox is done, then the desk is as it was.
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        control->SetLinked(false);
    }

    std::printf("key (B) and pointer (lever A drag) to the wire, ms, %d rounds each; without = the rounds just before "
                "the flood; ratio = median with / median without\n",
                nRounds);
    std::printf("%-19s %10s %9s | %-27s %6s | %-27s %6s | %s\n", "flood", "packets/s", "state B/s",
                "key p50/max with (without)", "ratio", "ptr p50/max with (without)", "ratio", "missed");
    for (const Row& row : rows) {
        const Figures key = figures(row.key);
        const Figures pointer = figures(row.pointer);
        const Figures baseKey = figures(row.baseKey);
        const Figures basePointer = figures(row.basePointer);
        std::printf("%-19s %10.0f %9llu | %5.1f/%5.1f (%5.1f/%5.1f) %6.2f | %5.1f/%5.1f (%5.1f/%5.1f) %6.2f | %d\n",
                    row.strName.c_str(), row.fRate, static_cast<unsigned long long>(row.nStateBytes), key.median,
                    key.max, baseKey.median, baseKey.max, baseKey.median > 0 ? key.median / baseKey.median : 0.0,
                    pointer.median, pointer.max, basePointer.median, basePointer.max,
                    basePointer.median > 0 ? pointer.median / basePointer.median : 0.0, row.nMissed);
    }
    std::printf("OSC refused %llu, whole-state answers limited %llu\n",
                static_cast<unsigned long long>(hub->Osc().RefusedCount()),
                static_cast<unsigned long long>(hub->Osc().LimitedCount()));

    // 500 forged refreshes: one named address and port, then 500.
    QEventLoop quiet;
    QTimer::singleShot(1500, &quiet, &QEventLoop::quit);
    quiet.exec();
    const QByteArray refresh = message("/kalvo/refresh", 0, 0);
    for (const int nVictims : {1, 500}) {
        std::vector<int> victims;
        for (int i = 0; i < nVictims; ++i)
            victims.push_back(udpSocket(0));
        for (int i = 0; i < 500; ++i)
            sendTo(victims[static_cast<std::size_t>(i % nVictims)], nOscPort, refresh);
        const std::size_t nBack = bytesUntilQuiet(victims, 1500);
        std::printf("500 forged /kalvo/refresh naming %3d address(es): %d bytes in, %zu bytes back (%.2f x)\n", nVictims,
                    500 * static_cast<int>(refresh.size()), nBack,
                    static_cast<double>(nBack) / (500.0 * static_cast<double>(refresh.size())));
        for (int fd : victims)
            ::close(fd);
        QTimer::singleShot(1500, &quiet, &QEventLoop::quit);
        quiet.exec();
    }

    // 10,000 subscribers that went away, then a tablet.
    const QByteArray subscribe = message("/kalvo/subscribe", 0, 0);
    for (int i = 0; i < 10000; ++i) {
        const int fd = udpSocket(0);
        sendTo(fd, nOscPort, subscribe);
        ::close(fd);
        if (i % 200 == 0)
            QCoreApplication::processEvents();
    }
    // The desk reads what the socket still holds of them (what it could not hold is lost, as on a network).
    QTimer::singleShot(500, &quiet, &QEventLoop::quit);
    quiet.exec();
    const int tablet = udpSocket(0);
    const auto start = Clock::now();
    sendTo(tablet, nOscPort, subscribe);
    int nState = 0;
    char buf[2048];
    double fStateMs = -1;
    while (nState < 80 && Clock::now() - start < std::chrono::seconds(5)) {
        QCoreApplication::processEvents();
        pollfd p{tablet, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0 && ::recv(tablet, buf, sizeof buf, 0) > 0 && ++nState == 80)
            fStateMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    control->SetMaster(77);
    bool bChange = false;
    const auto changeStart = Clock::now();
    while (!bChange && Clock::now() - changeStart < std::chrono::seconds(2)) {
        QCoreApplication::processEvents();
        pollfd p{tablet, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            const ssize_t n = ::recv(tablet, buf, sizeof buf, 0);
            bChange = n > 0 && std::strncmp(buf, "/kalvo/master", 13) == 0;
        }
    }
    std::printf("after 10000 subscribers that went away: the tablet had %d of 80 state messages (all after %.1f ms), "
                "a change %s; %d clients subscribed\n",
                nState, fStateMs, bChange ? "arrived" : "did not arrive", hub->Osc().ClientCount());
    ::close(tablet);

    delete hub;
    DmxShutdown(timer, [&] {
        delete control;
        delete console;
    });
    ::close(art);
    return 0;
}
