// bench-links: kalvo_drmx
// DMX USB Pro and OLA devices: parsing widget input, writing a frame to a
// pseudo-terminal that is drained at once, and what one enumeration costs
// while nothing is attached (the refresh enumerates on every 20 ms tick
// until it finds a device).
#include "drmx/COlaBackend.h"
#include "drmx/CUsbProBackend.h"
#include "drmx/CUsbProParser.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

void BM_ParseLabel5(benchmark::State& state)
{
    std::vector<std::uint8_t> data(514, 0);
    for (std::size_t i = 2; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const auto message = CUsbProParser::Message(CUsbProParser::LABEL_RECEIVED_DMX, data.data(), 514);
    std::uint8_t frame[513];
    CUsbProParser parser([&](std::uint8_t, const std::vector<std::uint8_t>& d) {
        CUsbProParser::ReceivedDmxToFrame(d, frame);
    });
    for (auto _ : state) {
        parser.Feed(message.data(), message.size());
        benchmark::DoNotOptimize(frame[512]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParseLabel5);

// A widget stand-in that answers the serial request and drains the line.
void BM_WriteFrameToPty(benchmark::State& state)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const std::string path = ptsname(master);
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        std::uint8_t buf[4096];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) > 0 && buf[0] == 0x7E && buf[1] == 10) {
                const std::uint8_t reply[] = {0x7E, 0x0A, 0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0xE7};
                (void)!write(master, reply, sizeof reply);
            }
        }
    });
    CUsbProBackend backend(0, path);
    auto ids = backend.Enumerate();
    auto device = ids.empty() ? nullptr : backend.Open(ids[0]);
    if (!device) {
        state.SkipWithError("no widget");
    } else {
        std::vector<std::uint8_t> frame(513, 0x55);
        frame[0] = 0;
        for (auto _ : state)
            if (!device->Write(frame.data(), 513, 500))
                state.SkipWithError("write failed");
    }
    device.reset();
    stop = true;
    drain.join();
    close(master);
}
BENCHMARK(BM_WriteFrameToPty);

void BM_EnumerateUsbProAutoNothingAttached(benchmark::State& state)
{
    CUsbProBackend backend(0, "");
    for (auto _ : state)
        benchmark::DoNotOptimize(backend.Enumerate());
}
BENCHMARK(BM_EnumerateUsbProAutoNothingAttached);

void BM_EnumerateOlaNoDaemon(benchmark::State& state)
{
    if (COlaBackend::ServerAnswers(COlaBackend::SERVER_PORT, 50)) {
        state.SkipWithError("an olad is running here");
        return;
    }
    COlaBackend backend(0, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(backend.Enumerate());
}
BENCHMARK(BM_EnumerateOlaNoDaemon);

}  // namespace

BENCHMARK_MAIN();
