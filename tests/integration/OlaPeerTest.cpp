// OLA's olad as the real peer of the "ola://" devices. Runs inside a network
// namespace of its own (OlaPeerTest.sh makes it), where olad's web server and
// RPC port reach nothing outside; only the dummy plugin is enabled, so olad
// sends nothing on any network.
#include "drmx/CArtNetPacket.h"
#include "drmx/CDrMXConfig.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/COlaBackend.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"

#include "drmx/UdpTestPeer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned kOutUniverse = 7;  // patched to the dummy device's output port
constexpr unsigned kInUniverse = 8;

// Bounded wait for a condition that the peer makes true soon.
bool waitFor(const std::function<bool()>& done, int tries = 500)
{
    for (int i = 0; i < tries; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Olad
{
public:
    bool Start(const std::string& confDir)
    {
        m_pid = fork();
        if (m_pid == 0) {
            const std::string log = confDir + "/olad.log";
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            // olad refuses to run as root.
            execlp("setpriv", "setpriv", "--reuid=olad", "--regid=olad", "--init-groups", "olad", "-c",
                   confDir.c_str(), "-l", "2", "--no-register-with-dns-sd", "--no-http-quit",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        return m_pid > 0 && waitFor([] { return COlaBackend::ServerAnswers(COlaBackend::SERVER_PORT, 50); });
    }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    // Killed outright, as a crash would end it.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    ~Olad() { Stop(); }

private:
    pid_t m_pid = -1;
};

// What olad holds in a universe, through its own web interface.
std::vector<int> oladUniverse(unsigned universe)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("2"),
                QStringLiteral("http://127.0.0.1:9090/get_dmx?u=%1").arg(universe)});
    if (!curl.waitForFinished(5000))
        return {};
    const QJsonArray dmx = QJsonDocument::fromJson(curl.readAllStandardOutput()).object().value(QStringLiteral("dmx")).toArray();
    std::vector<int> values;
    for (const auto& v : dmx)
        values.push_back(v.toInt());
    return values;
}

bool oladSet(unsigned universe, const QString& values)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("2"),
                                         QStringLiteral("-d"), QStringLiteral("u=%1").arg(universe),
                                         QStringLiteral("-d"), QStringLiteral("d=%1").arg(values),
                                         QStringLiteral("http://127.0.0.1:9090/set_dmx")});
    return curl.waitForFinished(5000) && curl.exitCode() == 0;
}

class OlaPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qgetenv("KALVO_NETNS") != "1")
            GTEST_SKIP() << "needs the private network namespace of OlaPeerTest.sh";
        const passwd* user = getpwnam("olad");
        const group* grp = getgrnam("olad");
        if (!user || !grp || access("/usr/bin/olad", X_OK) != 0)
            GTEST_SKIP() << "olad is not installed";
        ASSERT_FALSE(COlaBackend::ServerAnswers(COlaBackend::SERVER_PORT, 50)) << "another olad in this namespace";
        ASSERT_TRUE(m_dir.isValid());
        m_conf = m_dir.path().toStdString();
        // Every plugin off but the dummy one; its output port carries our output universe.
        for (const char* p : {"artnet", "dmx4linux", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet",
                              "milinst", "nanoleaf", "opendmx", "openpixelcontrol", "osc", "pathport", "renard",
                              "sandnet", "shownet", "spi", "stageprofi", "uartdmx", "usbdmx", "usbserial"})
            std::ofstream(m_conf + "/ola-" + p + ".conf") << "enabled = false\n";
        std::ofstream(m_conf + "/ola-dummy.conf") << "enabled = true\n";
        std::ofstream(m_conf + "/ola-port.conf") << "1-1-O-0 = " << kOutUniverse << "\n";
        for (const char* f : {"", "/ola-port.conf", "/ola-dummy.conf"})
            ASSERT_EQ(chown((m_conf + f).c_str(), user->pw_uid, grp->gr_gid), 0);
        for (const auto& e : QDir(m_dir.path()).entryList(QDir::Files))
            ASSERT_EQ(chown((m_conf + "/" + e.toStdString()).c_str(), user->pw_uid, grp->gr_gid), 0);
        ASSERT_TRUE(m_olad.Start(m_conf));
        // The web interface comes up a little after the RPC port.
        ASSERT_TRUE(waitFor([] { return oladUniverse(kOutUniverse).size() > 0 || oladSet(kOutUniverse, "0"); }));
    }
    void TearDown() override
    {
        DmxResetRefresh();
        DmxShutdown(m_nTimer, {});
        DmxResetRefresh();
        CDrMXRegistry::Instance().SetBackends({});
        m_olad.Stop();
    }

    QTemporaryDir m_dir;
    std::string m_conf;
    Olad m_olad;
    UINT m_nTimer = 0;
};

std::vector<std::uint8_t> pattern(int seed)
{
    std::vector<std::uint8_t> f(513);
    for (std::size_t i = 1; i < f.size(); ++i)
        f[i] = static_cast<std::uint8_t>((i * 5 + static_cast<std::size_t>(seed)) & 0xFF);
    return f;
}

std::vector<int> slotsOf(const std::vector<std::uint8_t>& frame)
{
    return std::vector<int>(frame.begin() + 1, frame.end());
}

using Clock = std::chrono::steady_clock;

// Every ArtDmx packet an Art-Net node on loopback receives, with when it came,
// recorded on a thread of its own so that no packet waits for the test.
class ArtNetRecorder
{
public:
    struct Packet
    {
        Clock::time_point at;
        std::uint8_t sequence = 0;
        int slot1 = -1;
    };

    explicit ArtNetRecorder(const UdpTestPeer& node)
        : m_thread([this, &node] {
              while (!m_stop.load()) {
                  const auto p = node.Receive(50);
                  CArtNetPacket::Dmx dmx;
                  if (p.empty() || CArtNetPacket::Parse(p.data(), p.size(), dmx) != CArtNetPacket::Kind::Dmx)
                      continue;
                  std::lock_guard<std::mutex> lock(m_mtx);
                  m_packets.push_back({Clock::now(), dmx.sequence, dmx.nSlots > 0 ? dmx.slots[0] : -1});
              }
          })
    {
    }
    ~ArtNetRecorder() { Stop(); }
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int LatestSlot1() const
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_packets.empty() ? -1 : m_packets.back().slot1;
    }
    std::vector<Packet> Packets() const
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_packets;
    }

private:
    mutable std::mutex m_mtx;
    std::vector<Packet> m_packets;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

TEST_F(OlaPeerTest, SendsToAndReceivesFromOlad)
{
    COlaBackend backend(0, kOutUniverse, kInUniverse);
    ASSERT_EQ(backend.Enumerate(), std::vector<std::u16string>{u"OLA0"});
    auto device = backend.Open(u"OLA0");
    ASSERT_TRUE(device);

    // Output: all 512 slots, start code stripped.
    const auto out = pattern(3);
    ASSERT_TRUE(device->Write(out.data(), 513, 500));
    EXPECT_TRUE(waitFor([&] { return oladUniverse(kOutUniverse) == slotsOf(out); }, 300))
        << "olad has " << oladUniverse(kOutUniverse).size() << " slots";

    // Input: what olad's universe gets arrives in our frame, start code 0
    // first, slots olad does not carry 0.
    std::vector<std::uint8_t> in(513, 0x99);
    EXPECT_FALSE(device->Read(in.data(), 513, 10));
    EXPECT_EQ(in, std::vector<std::uint8_t>(513, 0x99));
    ASSERT_TRUE(oladSet(kInUniverse, QStringLiteral("11,22,33")));
    ASSERT_TRUE(waitFor([&] { return device->Read(in.data(), 513, 10) && in[1] == 11; }, 300));
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(in[2], 22);
    EXPECT_EQ(in[3], 33);
    EXPECT_EQ(in[4], 0);
    EXPECT_EQ(in[512], 0);

    // A non-zero start code cannot go through olad: refused, not sent as levels.
    auto alt = pattern(9);
    alt[0] = 0xCC;
    EXPECT_FALSE(device->Write(alt.data(), 513, 500));

    // olad gone: the device's writes fail.
    m_olad.Stop();
    EXPECT_TRUE(waitFor([&] { return !device->Write(out.data(), 513, 500); }, 300));
    EXPECT_EQ(backend.Enumerate(), std::vector<std::u16string>{});
    device.reset();
}

// The settings offer the universes of a running olad, and ask none to start.
TEST_F(OlaPeerTest, ListsTheUniversesOfARunningOlad)
{
    const auto universes = COlaBackend::ListUniverses(2000);
    EXPECT_TRUE(std::any_of(universes.begin(), universes.end(),
                            [](const COlaBackend::Universe& u) { return u.nId == kOutUniverse; }));
    m_olad.Stop();
    EXPECT_TRUE(COlaBackend::ListUniverses(2000).empty());
    EXPECT_FALSE(COlaBackend::ServerAnswers(COlaBackend::SERVER_PORT, 200)) << "an olad was started";
}

namespace {
// Threads of this process with that name.
int threadsNamed(const std::string& name)
{
    int n = 0;
    for (const auto& t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm("/proc/self/task/" + t.toStdString() + "/comm");
        std::string s;
        std::getline(comm, s);
        n += s == name;
    }
    return n;
}
}  // namespace

// olad killed under an open device that nobody drops yet: the device's own
// thread ends instead of polling the dead connection at full speed (which
// took a core from the other devices' threads, and held up their frames on a
// busy machine, until the refresh dropped it).
TEST_F(OlaPeerTest, OladKilledEndsTheDevicesThread)
{
    COlaBackend backend(0, kOutUniverse);
    auto device = backend.Open(u"OLA0");
    ASSERT_TRUE(device);
    const auto out = pattern(5);
    ASSERT_TRUE(device->Write(out.data(), 513, 500));
    ASSERT_EQ(threadsNamed("kalvo-ola"), 1);
    m_olad.Kill();
    ASSERT_TRUE(waitFor([&] { return !device->Write(out.data(), 513, 500); }, 300));
    EXPECT_TRUE(waitFor([] { return threadsNamed("kalvo-ola") == 0; }, 300)) << "the device's thread goes on";
    EXPECT_EQ(device->LastProblem(), DrMXProblem::ServerNotRunning);
    device.reset();
}

// Through the refresh: olad stopped mid-run makes the writes fail, the
// devices are dropped, and once olad is back the device comes back by itself
// carrying the current levels, a level changed while it was away included.
TEST_F(OlaPeerTest, OladStoppedAndRestartedMidRun)
{
    EXPECT_TRUE(CDrMXConfig::Apply({QStringLiteral("ola://%1").arg(kOutUniverse)}).isEmpty());
    DmxResetRefresh();
    DmxClearLevels();
    auto tick = [] { DmxRefreshProc(0, 0, 0, 0, 0); };
    for (int a = 1; a <= 512; ++a)
        DmxWriteSlot(a, static_cast<BYTE>(a % 256));
    // Looked for off the refresh thread: found on a later tick.
    ASSERT_TRUE(waitFor([&] { tick(); return DmxDeviceCount() == 1; }, 300));
    std::vector<int> want(512);
    for (int a = 1; a <= 512; ++a)
        want[static_cast<std::size_t>(a - 1)] = a % 256;
    ASSERT_TRUE(waitFor([&] { tick(); return oladUniverse(kOutUniverse) == want; }, 300));

    m_olad.Stop();
    ASSERT_TRUE(waitFor([&] { tick(); return DmxDeviceCount() == 0; }, 300));
    DmxWriteSlot(5, 77);
    want[4] = 77;
    for (int i = 0; i < 5; ++i)
        tick();  // looks that find nothing
    EXPECT_EQ(DmxDeviceCount(), 0);
    // The operator is told the daemon does not answer.
    ASSERT_TRUE(waitFor([&] {
        tick();
        return DmxStatusSnapshot()[0].state == CDmxDeviceStatus::State::PeerUnreachable;
    }, 300));
    EXPECT_EQ(DmxStatusSnapshot()[0].strReason, CDmxPlace::ProblemText(DrMXProblem::ServerNotRunning));

    ASSERT_TRUE(m_olad.Start(m_conf));
    ASSERT_TRUE(waitFor([&] { tick(); return DmxDeviceCount() == 1; }, 300));
    EXPECT_TRUE(waitFor([&] { tick(); return oladUniverse(kOutUniverse) == want; }, 300));
}

// Two devices through the real refresh timer: olad for the first universe, an
// Art-Net node on loopback for the second. olad stopped while the desk sends
// touches only its own universe: the node keeps getting every level change
// with no gap, and its device is never closed (its packets' sequence runs on
// without a restart). olad started again gets the levels of now, one changed
// while it was away included.
TEST_F(OlaPeerTest, OladRestartedBesideArtNet)
{
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    ASSERT_TRUE(CDrMXConfig::Apply({QStringLiteral("ola://%1").arg(kOutUniverse),
                                    QStringLiteral("artnet://127.0.0.1:%1/0").arg(node.Port())})
                    .isEmpty());
    DmxResetRefresh();
    DmxClearLevels();
    std::vector<int> want(512);
    for (int a = 1; a <= 512; ++a) {
        want[static_cast<std::size_t>(a - 1)] = (a * 3) % 256;
        DmxWriteSlot(a, static_cast<BYTE>((a * 3) % 256));
    }
    DmxWriteSlot(513, 1);
    auto stateOf = [](int k) {
        const auto s = DmxStatusSnapshot();
        return k < s.size() ? s[k].state : CDmxDeviceStatus::State::Looking;
    };
    using State = CDmxDeviceStatus::State;

    ArtNetRecorder recorder(node);
    m_nTimer = DmxStartRefresh();
    auto nodeGets = [&](int level) { return waitFor([&] { return recorder.LatestSlot1() == level; }, 300); };
    ASSERT_TRUE(nodeGets(1));
    ASSERT_TRUE(waitFor([&] { return oladUniverse(kOutUniverse) == want; }, 300));
    ASSERT_EQ(stateOf(0), State::Live);

    const auto stopped = Clock::now();
    m_olad.Stop();
    // Level changes go on reaching the node until well after the OLA device
    // has failed, been dropped and been looked for again.
    int level = 2;
    for (; level < 250 && (level < 40 || stateOf(0) != State::PeerUnreachable); ++level) {
        DmxWriteSlot(513, static_cast<BYTE>(level));
        ASSERT_TRUE(nodeGets(level)) << level;
    }
    ASSERT_EQ(stateOf(0), State::PeerUnreachable);
    EXPECT_EQ(DmxStatusSnapshot()[0].strReason, CDmxPlace::ProblemText(DrMXProblem::ServerNotRunning));
    EXPECT_EQ(stateOf(1), State::Live);

    DmxWriteSlot(5, 77);
    want[4] = 77;
    ASSERT_TRUE(m_olad.Start(m_conf));
    const auto answers = Clock::now();
    ASSERT_TRUE(waitFor([&] { return oladUniverse(kOutUniverse) == want; }, 500));
    const auto back = Clock::now();
    DmxWriteSlot(513, 251);
    ASSERT_TRUE(nodeGets(251));
    recorder.Stop();
    EXPECT_EQ(stateOf(0), State::Live);
    EXPECT_EQ(stateOf(1), State::Live);

    // One device object sent every packet: a closed and reopened device would
    // start its sequence over.
    const auto packets = recorder.Packets();
    std::size_t restarts = 0;
    auto maxGap = Clock::duration::zero();
    auto maxGapEnd = stopped;
    std::size_t duringFault = 0;
    for (std::size_t i = 1; i < packets.size(); ++i) {
        if (packets[i].sequence != CArtNetPacket::NextSequence(packets[i - 1].sequence))
            ++restarts;
        if (packets[i].at >= stopped && packets[i].at <= back) {
            ++duringFault;
            if (packets[i].at - packets[i - 1].at > maxGap) {
                maxGap = packets[i].at - packets[i - 1].at;
                maxGapEnd = packets[i].at;
            }
        }
    }
    EXPECT_EQ(restarts, 0u) << "the Art-Net device was closed and opened again";
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("olad restart beside Art-Net: %zu Art-Net packets in %.0f ms while olad was away, longest gap "
                "%.1f ms (ending %.0f ms after the stop); olad's universe had the current levels %.0f ms after "
                "olad answered\n",
                duringFault, ms(back - stopped), ms(maxGap), ms(maxGapEnd - stopped), ms(back - answers));
    // Far above a tick, far below what a tick waiting on the dead daemon would take.
    EXPECT_LT(ms(maxGap), 1000.0);
}

// olad killed while the levels of the Art-Net universe change all the time:
// the Art-Net frames go on at their pace, the same device sending them
// throughout. The figures (longest gap and frames per second, with olad
// healthy and after the kill, each over the same time) are printed for the
// record; the time it takes is not judged here.
TEST_F(OlaPeerTest, OladKilledWhileArtNetLevelsMove)
{
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    ASSERT_TRUE(CDrMXConfig::Apply({QStringLiteral("ola://%1").arg(kOutUniverse),
                                    QStringLiteral("artnet://127.0.0.1:%1/0").arg(node.Port())})
                    .isEmpty());
    DmxResetRefresh();
    DmxClearLevels();
    auto stateOf = [](int k) {
        const auto s = DmxStatusSnapshot();
        return k < s.size() ? s[k].state : CDmxDeviceStatus::State::Looking;
    };
    using State = CDmxDeviceStatus::State;
    ArtNetRecorder recorder(node);
    m_nTimer = DmxStartRefresh();
    ASSERT_TRUE(waitFor([&] { return stateOf(0) == State::Live && stateOf(1) == State::Live; }, 300));
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        for (int i = 0; !stop.load(); ++i) {
            DmxWriteSlot(513, static_cast<BYTE>(1 + i % 250));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    const auto window = std::chrono::milliseconds(2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto healthyFrom = Clock::now();
    std::this_thread::sleep_for(window);
    const auto killed = Clock::now();
    m_olad.Kill();
    std::this_thread::sleep_for(window);
    const auto faultTo = Clock::now();
    stop = true;
    mover.join();
    recorder.Stop();
    EXPECT_NE(stateOf(0), State::Live);
    EXPECT_EQ(stateOf(1), State::Live);

    const auto packets = recorder.Packets();
    struct Figures
    {
        std::size_t frames = 0;
        Clock::duration longest{};
    };
    auto figuresOf = [&](Clock::time_point from, Clock::time_point to) {
        Figures f;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            if (packets[i].at < from || packets[i].at > to)
                continue;
            ++f.frames;
            f.longest = std::max(f.longest, packets[i].at - packets[i - 1].at);
        }
        return f;
    };
    std::size_t restarts = 0;
    for (std::size_t i = 1; i < packets.size(); ++i)
        restarts += packets[i].sequence != CArtNetPacket::NextSequence(packets[i - 1].sequence);
    EXPECT_EQ(restarts, 0u) << "the Art-Net device was closed and opened again";
    const Figures healthy = figuresOf(healthyFrom, killed);
    const Figures fault = figuresOf(killed, faultTo);
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("olad killed beside moving Art-Net levels: olad healthy %zu frames, longest gap %.1f ms; "
                "after the kill %zu frames, longest gap %.1f ms (frames ratio %.3f, gap ratio %.2f)\n",
                healthy.frames, ms(healthy.longest), fault.frames, ms(fault.longest),
                static_cast<double>(fault.frames) / static_cast<double>(std::max<std::size_t>(healthy.frames, 1)),
                ms(fault.longest) / std::max(ms(healthy.longest), 0.001));
}
