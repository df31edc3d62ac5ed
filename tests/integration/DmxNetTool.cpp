// Drives one Art-Net or streaming-DMX device of the library from a shell
// script, so that the peer tests can put it next to real programs.
//
//   dmx_net_tool send artnet|sacn HOST PORT UNIVERSE PRIORITY COUNT
//       writes COUNT frames, 30 ms apart; slot i of frame n is (i * 3 + n) & 255
//       (HOST "-" for the streaming-DMX multicast group); closes the device.
//   dmx_net_tool recv artnet|sacn HOST PORT UNIVERSE SECONDS
//       waits until the input frame has a non-zero slot and prints slots
//       1..512 comma-separated; exit code 1 when nothing came.
#include "drmx/CArtNetBackend.h"
#include "drmx/CSacnBackend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
std::unique_ptr<CDrMXBackend> backendFor(const std::string& kind, const std::string& host, int port, int universe,
                                         int priority)
{
    const std::string h = host == "-" ? std::string() : host;
    if (kind == "artnet")
        return std::make_unique<CArtNetBackend>(0, h, static_cast<std::uint16_t>(port), universe);
    if (kind == "sacn")
        return std::make_unique<CSacnBackend>(0, h, static_cast<std::uint16_t>(port), universe, priority);
    return nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: see the comment at the top of DmxNetTool.cpp\n");
        return 2;
    }
    const std::string mode = argv[1], kind = argv[2], host = argv[3];
    const int port = std::atoi(argv[4]), universe = std::atoi(argv[5]);
    const bool send = mode == "send";
    if (send && argc < 8)
        return 2;
    auto backend = backendFor(kind, host, port, universe, send ? std::atoi(argv[6]) : 100);
    if (!backend)
        return 2;
    const auto ids = backend->Enumerate();
    if (ids.size() != 1) {
        std::fprintf(stderr, "device not available\n");
        return 1;
    }
    auto device = backend->Open(ids.front());
    if (!device) {
        std::fprintf(stderr, "device did not open\n");
        return 1;
    }
    std::vector<std::uint8_t> frame(513, 0);
    if (send) {
        const int count = std::atoi(argv[7]);
        for (int n = 0; n < count; ++n) {
            for (int i = 1; i < 513; ++i)
                frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 3 + n) & 255);
            if (!device->Write(frame.data(), 513, 500)) {
                std::fprintf(stderr, "write failed\n");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return 0;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[6]));
    while (std::chrono::steady_clock::now() < until) {
        if (device->Read(frame.data(), 513, 10)) {
            bool any = false;
            for (int i = 1; i < 513; ++i)
                any = any || frame[static_cast<std::size_t>(i)] != 0;
            if (any) {
                for (int i = 1; i < 513; ++i)
                    std::printf(i < 512 ? "%d," : "%d\n", frame[static_cast<std::size_t>(i)]);
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "no input\n");
    return 1;
}
