#pragma once
// A network of the test's own for the calling thread: a fresh network
// namespace with loopback up and, when asked, a route for multicast on it,
// so that a test about what the network carries does not depend on the
// machine it runs on. The thread returns to its own network when the object
// goes. Making one needs the right to (root, or root of a user namespace, as
// the test command runs); Ok() says whether it was made.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

class TestNetwork
{
public:
    explicit TestNetwork(bool bMulticastRoute)
    {
        m_own = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (m_own < 0 || unshare(CLONE_NEWNET) != 0)
            return;
        m_bEntered = true;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
        ifr.ifr_flags |= IFF_UP | IFF_MULTICAST;
        ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
        if (ok && bMulticastRoute) {
            rtentry route{};
            auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
            dst->sin_family = AF_INET;
            dst->sin_addr.s_addr = htonl(0xE0000000u);  // 224.0.0.0/4
            auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
            mask->sin_family = AF_INET;
            mask->sin_addr.s_addr = htonl(0xF0000000u);
            route.rt_flags = RTF_UP;
            char dev[] = "lo";
            route.rt_dev = dev;
            ok = ioctl(fd, SIOCADDRT, &route) == 0;
        }
        close(fd);
        m_bOk = ok;
    }
    ~TestNetwork()
    {
        if (m_bEntered)
            setns(m_own, CLONE_NEWNET);
        if (m_own >= 0)
            close(m_own);
    }
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    bool Ok() const { return m_bOk; }

private:
    int m_own = -1;
    bool m_bEntered = false;
    bool m_bOk = false;
};
