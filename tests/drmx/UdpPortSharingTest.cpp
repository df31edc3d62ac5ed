#include "UdpTestPeer.h"

#include "drmx/CUdpSocket.h"

#include <gtest/gtest.h>

namespace {

// A socket bound to 0.0.0.0:port with address reuse, as Art-Net and sACN
// programs bind their ports; -1 when the bind fails.
int bindReusable(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The protocol ports: a program started after the desk can bind them too,
// and a program that held one first keeps the datagrams sent to it.
TEST(UdpPortSharingTest, LaterProgramsShareThePortAnEarlierHolderKeepsIt)
{
    for (const std::uint16_t port : {std::uint16_t(6454), std::uint16_t(5568)}) {
        SCOPED_TRACE(port);
        if (!UdpTestPeer::PortFree(port))
            GTEST_SKIP() << "another program holds UDP port " << port;
        {
            CUdpSocket desk;
            ASSERT_TRUE(desk.Open());
            ASSERT_TRUE(desk.Bind(port));
            const int later = bindReusable(port);
            EXPECT_GE(later, 0) << "a program started after the desk cannot bind the port";
            if (later >= 0)
                ::close(later);
        }

        const int holder = bindReusable(port);
        ASSERT_GE(holder, 0);
        CUdpSocket desk;
        ASSERT_TRUE(desk.Open());
        EXPECT_FALSE(desk.Bind(port)) << "the desk bound beside a holder and would take its unicast";
        UdpTestPeer sender;
        sender.SendTo({1, 2, 3}, port);
        pollfd fd{holder, POLLIN, 0};
        EXPECT_EQ(poll(&fd, 1, 3000), 1) << "the holder lost its datagram";
        ::close(holder);
    }
}
