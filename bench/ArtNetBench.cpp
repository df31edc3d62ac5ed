// bench-links: kalvo_drmx
// Network DMX: cost of building the packets, frame-to-wire latency of a
// written frame to a loopback receiver, and the CPU of four network devices
// written at the desk's 50 Hz. Run: ArtNetBench [--benchmark_filter=...]
// (KALVO_BENCH_SECONDS sets the CPU run's length, default 30).
#include "drmx/CArtNetBackend.h"
#include "drmx/CArtNetPacket.h"
#include "drmx/CSacnBackend.h"
#include "drmx/CSacnPacket.h"
#include "drmx/CSacnReceiver.h"

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> testFrame()
{
    std::vector<std::uint8_t> f(513);
    for (std::size_t i = 1; i < f.size(); ++i)
        f[i] = static_cast<std::uint8_t>(i * 7);
    return f;
}

// A receiver on 127.0.0.1 with an ephemeral port.
struct Receiver
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    std::uint16_t port = 0;
    Receiver()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Receiver() { ::close(fd); }
    // The next datagram whose byte at 'at' is 'value' (others, e.g. announcements and
    // the device's ArtPolls, are skipped).
    bool WaitFor(std::size_t at, std::uint8_t value) const
    {
        std::uint8_t buf[2048];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                return false;
            const long n = recv(fd, buf, sizeof buf, 0);
            const bool isPoll = n >= 10 && buf[8] == 0x00 && buf[9] == 0x20;
            if (!isPoll && n > static_cast<long>(at) && buf[at] == value)
                return true;
        }
    }
};

void settingsInTempDir()
{
    static QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

void BM_ArtDmxBuild(benchmark::State& state)
{
    const auto f = testFrame();
    std::uint8_t seq = 0;
    for (auto _ : state) {
        seq = CArtNetPacket::NextSequence(seq);
        benchmark::DoNotOptimize(CArtNetPacket::BuildDmx(0x0123, seq, f.data(), 513));
    }
}
BENCHMARK(BM_ArtDmxBuild);

void BM_SacnBuildParseMerge(benchmark::State& state)
{
    const auto f = testFrame();
    CSacnPacket::Source s;
    s.cid.fill(1);
    s.name = "Kalvo CF";
    CSacnReceiver rx(1);
    std::uint8_t seq = 0;
    std::vector<std::uint8_t> out(513);
    std::int64_t now = 0;
    for (auto _ : state) {
        const auto p = CSacnPacket::BuildData(s, seq++, 0, f.data(), 513);
        CSacnPacket::Data d;
        CSacnPacket::ParseData(p.data(), p.size(), d);
        rx.Accept(d, ++now);
        benchmark::DoNotOptimize(rx.Current(now, out.data(), 513));
    }
}
BENCHMARK(BM_SacnBuildParseMerge);

// Time from Write until the loopback receiver has the packet with the new
// value. Frames are written 25 ms apart, as the desk's tick would, so that
// each one goes out at once rather than in a paced slot.
template <class Backend>
void frameToWire(benchmark::State& state, std::size_t slot1Offset)
{
    settingsInTempDir();
    Receiver rx;
    Backend backend(0, "127.0.0.1", rx.port, 1);
    auto device = backend.Open(backend.Id());
    if (!device) {
        state.SkipWithError("device did not open");
        return;
    }
    auto f = testFrame();
    std::vector<double> samples;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        f[1] = static_cast<std::uint8_t>(f[1] + 1);
        const auto t0 = Clock::now();
        device->Write(f.data(), 513, 500);
        if (!rx.WaitFor(slot1Offset, f[1])) {
            state.SkipWithError("packet lost");
            return;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        samples.push_back(s);
        state.SetIterationTime(s);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2] * 1e6;
    state.counters["p99_us"] = samples[samples.size() * 99 / 100] * 1e6;
    state.counters["max_us"] = samples.back() * 1e6;
}
void BM_ArtNetFrameToWire(benchmark::State& state)
{
    frameToWire<CArtNetBackend>(state, CArtNetPacket::HeaderSize);
}
void BM_SacnFrameToWire(benchmark::State& state)
{
    frameToWire<CSacnBackend>(state, CSacnPacket::HeaderSize + 1);
}
BENCHMARK(BM_ArtNetFrameToWire)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SacnFrameToWire)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);

// Four network devices (two Art-Net, two streaming DMX, unicast to loopback
// receivers that only drain) written every 20 ms by one thread, as the
// refresh does. Process CPU over the run, all device threads included.
void BM_FourNetworkDevicesCpu(benchmark::State& state)
{
    settingsInTempDir();
    const char* env = std::getenv("KALVO_BENCH_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 30;
    Receiver sinks[4];
    CArtNetBackend a0(0, "127.0.0.1", sinks[0].port, 0), a1(1, "127.0.0.1", sinks[1].port, 1);
    CSacnBackend s0(2, "127.0.0.1", sinks[2].port, 1), s1(3, "127.0.0.1", sinks[3].port, 2);
    std::vector<std::unique_ptr<CDrMXDevice>> devices;
    devices.push_back(a0.Open(a0.Id()));
    devices.push_back(a1.Open(a1.Id()));
    devices.push_back(s0.Open(s0.Id()));
    devices.push_back(s1.Open(s1.Id()));
    for (const auto& d : devices)
        if (!d) {
            state.SkipWithError("device did not open");
            return;
        }
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        std::uint8_t buf[2048];
        pollfd p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = {sinks[i].fd, POLLIN, 0};
        while (!stop)
            if (poll(p, 4, 100) > 0)
                for (auto& q : p)
                    if (q.revents & POLLIN)
                        recv(q.fd, buf, sizeof buf, 0);
    });
    auto f = testFrame();
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        rusage procBefore{}, procAfter{};
        getrusage(RUSAGE_SELF, &procBefore);
        const auto start = Clock::now();
        auto next = start;
        int ticks = 0;
        while (Clock::now() - start < std::chrono::seconds(seconds)) {
            f[1] = static_cast<std::uint8_t>(ticks++);
            std::vector<std::uint8_t> in(513);
            for (auto& d : devices) {
                d->Write(f.data(), 513, 500);
                d->Read(in.data(), 513, 10);
            }
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        getrusage(RUSAGE_THREAD, &after);
        getrusage(RUSAGE_SELF, &procAfter);
        auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["refresh_thread_pct"] = 100.0 * (cpu(after) - cpu(before)) / wall;
        // The drain thread belongs to the benchmark, not the desk, but is counted here too.
        state.counters["process_pct"] = 100.0 * (cpu(procAfter) - cpu(procBefore)) / wall;
        state.SetIterationTime(wall);
    }
    stop = true;
    drain.join();
}
BENCHMARK(BM_FourNetworkDevicesCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
