// Devices that fail one at a time, through the real refresh timer: the
// other devices keep sending, and the one that failed comes back on its own
// with the current levels. Run by DeviceFaultTest.sh in namespaces of their
// own (loopback only, a name server that never answers).
#include "PtyWidget.h"
#include "drmx/UdpTestPeer.h"

#include "drmx/CArtNetPacket.h"
#include "drmx/CDrMXConfig.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "support/OutputReset.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using State = CDmxDeviceStatus::State;

// Slot 1 of an ArtDmx packet; -1 for anything else.
int artSlot1(const std::vector<std::uint8_t>& packet)
{
    CArtNetPacket::Dmx dmx;
    if (CArtNetPacket::Parse(packet.data(), packet.size(), dmx) != CArtNetPacket::Kind::Dmx || dmx.nSlots < 1)
        return -1;
    return dmx.slots[0];
}

bool nodeGets(const UdpTestPeer& node, int level)
{
    return !node.ReceiveUntil([&](const std::vector<std::uint8_t>& p) { return artSlot1(p) == level; }).empty();
}

State stateOf(int k)
{
    const auto s = DmxStatusSnapshot();
    return k < s.size() ? s[k].state : State::Looking;
}

bool setLinkUp(const char* name, bool up)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = static_cast<short>(up ? ifr.ifr_flags | IFF_UP : ifr.ifr_flags & ~IFF_UP);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

class DeviceFaultTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetOutputForTest(); }
    void TearDown() override
    {
        DmxShutdown(m_nTimer, {});
        ResetOutputForTest();
        CDrMXRegistry::Instance().SetBackends({});
    }
    void Start() { m_nTimer = DmxStartRefresh(); }

    UINT m_nTimer = 0;
};

}  // namespace

// A USB Pro whose line stops taking bytes, beside an Art-Net node: every
// level change still reaches the node while the widget is failing, the
// widget is dropped on its own, and once its line drains it is found again
// and carries the levels of now, one changed while it was away included.
TEST_F(DeviceFaultTest, StalledUsbProBesideArtNet)
{
    PtyWidget widget({0x78, 0x56, 0x34, 0x12});
    UdpTestPeer node;
    ASSERT_TRUE(node.Ok());
    ASSERT_TRUE(CDrMXConfig::Apply({QString::fromStdString("usbpro://" + widget.Path()),
                                    QStringLiteral("artnet://127.0.0.1:%1/0").arg(node.Port())})
                    .isEmpty());
    COutChan first;
    first.AddPatch(1);
    COutChan second;
    second.AddPatch(513);
    first.SetLevel(10);
    second.SetLevel(20);
    Start();
    ASSERT_TRUE(EventuallyTrue([] { return stateOf(0) == State::Live && stateOf(1) == State::Live; }));
    ASSERT_TRUE(nodeGets(node, 20));

    widget.SetReading(false);
    for (int level = 1; level <= 60; ++level) {
        second.SetLevel(static_cast<BYTE>(level));
        ASSERT_TRUE(nodeGets(node, level)) << level;
    }
    ASSERT_TRUE(EventuallyTrue([] { return stateOf(0) != State::Live && stateOf(0) != State::Failing; }));
    EXPECT_EQ(stateOf(1), State::Live);
    EXPECT_FALSE(DmxStatusSnapshot()[0].strLastError.isEmpty());

    first.SetLevel(77);
    widget.SetReading(true);
    ASSERT_TRUE(EventuallyTrue([&] {
        const auto frames = widget.Frames();
        return !frames.empty() && frames.back().size() > 1 && frames.back()[1] == 77;
    }));
    EXPECT_EQ(stateOf(0), State::Live);
    second.SetLevel(99);
    EXPECT_TRUE(nodeGets(node, 99));
}

// A host name whose name server never answers: the device after it sends
// from the start, while that name is still being looked up; the look ends
// as "peer unreachable" and is made again.
TEST_F(DeviceFaultTest, SilentNameServerHoldsUpNoTick)
{
    if (!std::getenv("KALVO_SILENT_DNS"))
        GTEST_SKIP() << "needs the namespaces of DeviceFaultTest.sh";
    UdpTestPeer dns(53);  // takes queries and never answers
    ASSERT_TRUE(dns.Ok());
    UdpTestPeer node;
    ASSERT_TRUE(CDrMXConfig::Apply({QStringLiteral("artnet://kalvo-node.example/0"),
                                    QStringLiteral("artnet://127.0.0.1:%1/0").arg(node.Port())})
                    .isEmpty());
    COutChan second;
    second.AddPatch(513);
    Start();
    ASSERT_FALSE(dns.Receive().empty());  // the name is being looked up
    for (int level = 1; level <= 5; ++level) {
        second.SetLevel(static_cast<BYTE>(level));
        ASSERT_TRUE(nodeGets(node, level)) << level;
    }
    EXPECT_EQ(stateOf(0), State::Looking);  // still waiting for its answer
    EXPECT_EQ(stateOf(1), State::Live);

    ASSERT_TRUE(EventuallyTrue([] { return stateOf(0) == State::PeerUnreachable; }));
    EXPECT_EQ(DmxStatusSnapshot()[0].strReason, CDmxPlace::ProblemText(DrMXProblem::NameUnresolved));
    while (!dns.Receive(0).empty()) {
    }
    EXPECT_FALSE(dns.Receive(10000).empty());  // asked again
    EXPECT_EQ(stateOf(1), State::Live);
}

// The network under a node goes away while nobody touches the desk: every
// tick's frame is the same and every send fails. The device is reported
// failing the whole time (never live while nothing leaves), and live again
// once the network is back.
TEST_F(DeviceFaultTest, NetworkGoneWhileTheLevelsRest)
{
    const char* link = std::getenv("KALVO_VETH");
    if (!link)
        GTEST_SKIP() << "needs the namespaces of DeviceFaultTest.sh";
    ASSERT_TRUE(CDrMXConfig::Apply({QStringLiteral("artnet://10.77.0.2/0")}).isEmpty());
    COutChan chan;
    chan.AddPatch(1);
    chan.SetLevel(50);
    Start();
    ASSERT_TRUE(EventuallyTrue([] { return stateOf(0) == State::Live; }));

    ASSERT_TRUE(setLinkUp(link, false));
    ASSERT_TRUE(EventuallyTrue([] { return stateOf(0) != State::Live; }));
    int live = 0;
    for (int i = 0; i < 150; ++i) {
        live += stateOf(0) == State::Live;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(live, 0) << "reported live while the network was gone";
    EXPECT_FALSE(DmxStatusSnapshot()[0].strLastError.isEmpty());

    ASSERT_TRUE(setLinkUp(link, true));
    EXPECT_TRUE(EventuallyTrue([] { return stateOf(0) == State::Live; }));
}
