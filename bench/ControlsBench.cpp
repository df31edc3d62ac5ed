// bench-links: kalvo_control
// The controls' costs and timing.
//  1. A grand master change rewrites every slot of four devices (4 x 512)
//     under the list lock. Printed beside the same slots written by one
//     channel patched to all 2048 dimmers (the ordinary level path), both
//     measured in this run.
//  2. GO fades of 2.00 s on the real timer of the user-interface thread,
//     beside a bare sleep_until thread with the fade's step period in the same
//     process: the fade's end error against that thread's own lateness, and
//     the steps per second.
#include "bench/BenchConsoleView.h"
#include "bench/BenchFigures.h"
#include "console/CVudConsole.h"
#include "control/CDeskControl.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxMaster.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
using clock_type = std::chrono::steady_clock;

// Calls f(0) to f(n - 1) once each and returns each call's time in microseconds, in call order;
// the reserve keeps vector growth out of the timings.
template <class F>
std::vector<double> timeEach(int n, F f)
{
    std::vector<double> us;
    us.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto t0 = clock_type::now();
        f(i);
        us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
    }
    return us;
}

void masterChange()
{
    CLoopbackBus::Instance().SetDeviceCount(4);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    DmxRefreshProc(0, 0, 0, 0, 0);
    // Anything but four devices would not be the 4 x 512 slots being compared, so the comparison
    // is not run.
    if (DmxDeviceCount() != 4) {
        std::printf("master change: %d devices, not 4\n", DmxDeviceCount());
        return;
    }
    COutChan chan;
    // Dimmers 1 to 2048, one for every slot of the four devices.
    for (int d = 1; d <= 4 * 512; ++d)
        chan.AddPatch(d);
    // The first level is 200 so that each timed call below, alternating 100 and 101, is a change;
    // the master likewise alternates 127 and 128.
    chan.SetLevel(200);
    const int n = 20000;
    const Figures base = figures(timeEach(n, [&](int i) { chan.SetLevel(static_cast<BYTE>(100 + (i & 1))); }));
    const Figures master = figures(timeEach(n, [](int i) { DmxSetMaster(static_cast<BYTE>(127 + (i & 1))); }));
    std::printf("grand master change, 4 devices x 512 slots, %d changes each\n", n);
    std::printf("  us   master change: median %.2f p99 %.2f max %.2f\n", master.median, master.p99, master.max);
    std::printf("  us   baseline (one channel to the same 2048 slots): median %.2f p99 %.2f max %.2f\n", base.median,
                base.p99, base.max);
    std::printf("  ratio master/baseline: median %.2f p99 %.2f\n", master.median / base.median,
                master.p99 / base.p99);
    // Master, devices and refresh are all put back so the fade test starts with one device and a
    // normal master.
    DmxResetMaster();
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();
}

void goTiming(int nFades)
{
    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    DmxRefreshProc(0, 0, 0, 0, 0);
    CKalvoCFDoc doc;
    BenchConsoleView view;
    view.m_pDoc = &doc;
    // Kept on the heap and deleted in the callback handed to DmxShutdown, after output has been
    // stopped.
    auto* pConsole = new CVudConsole;
    pConsole->Build(&view);
    CDeskControl control(pConsole);
    // The listener measures the fade's end against 2.0 s, the length this fade time is meant to
    // give.
    control.SetFadeTime(20);
    control.SelectRow(0, 1);

    std::atomic<bool> stop{false};
    std::vector<double> bareLate;
    // Deadlines are absolute, start plus i steps, so one late wake does not push the next; the
    // first is 5 ms away and each wake's lateness is kept in milliseconds.
    std::thread bare([&] {
        const auto start = clock_type::now() + std::chrono::milliseconds(5);
        for (int i = 1; !stop; ++i) {
            const auto due = start + std::chrono::milliseconds(CDeskControl::kFadeStepMs) * i;
            std::this_thread::sleep_until(due);
            bareLate.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - due).count());
        }
    });

    std::vector<double> endError;
    std::vector<double> stepRate;
    clock_type::time_point start;
    int nSteps = 0;
    // Each change of lever 0 counts as one step; when the fade returns to idle, the end error is
    // the time past 2.0 s (2.003 s gives 3.0 ms) and the step rate is steps over 2 s (100 steps
    // gives 50 per second).
    control.AddListener([&](const CDeskControl::Change& c) {
        if (c.nKind == CDeskControl::Change::LEVER && c.nIndex == 0)
            ++nSteps;
        if (c.nKind == CDeskControl::Change::FADE && c.nIndex == CGoFade::IDLE) {
            const double s = std::chrono::duration<double>(clock_type::now() - start).count();
            endError.push_back((s - 2.0) * 1000.0);
            stepRate.push_back(nSteps / 2.0);
            // The next GO is started 50 ms later from the event loop, not inside the listener;
            // once nFades end errors are kept, the loop is ended instead.
            QTimer::singleShot(50, [&] {
                if (static_cast<int>(endError.size()) >= nFades) {
                    QCoreApplication::quit();
                    return;
                }
                nSteps = 0;
                start = clock_type::now();
                control.Go();
            });
        }
    });
    // The first GO waits 100 ms so that it runs inside the event loop started below.
    QTimer::singleShot(100, [&] {
        start = clock_type::now();
        control.Go();
    });
    QCoreApplication::exec();
    // Only after the loop ends is the bare thread stopped and joined, so its samples are read when
    // it no longer writes them.
    stop = true;
    bare.join();

    const Figures e = figures(endError);
    const Figures b = figures(bareLate);
    const Figures r = figures(stepRate);
    std::printf("GO of 2.00 s on the real timer, %d fades, steps every %d ms at most\n", nFades,
                CDeskControl::kFadeStepMs);
    std::printf("  end error ms  : median %.3f max %.3f\n", e.median, e.max);
    std::printf("  bare lateness : median %.3f p99 %.3f max %.3f\n", b.median, b.p99, b.max);
    // A zero bare p99 prints a ratio of 0 instead of dividing by it, and a zero median step rate
    // prints 0 for the slowest fade.
    std::printf("  ratio end error max / bare p99: %.2f; steps per second of lever A: min %.0f median %.0f\n",
                b.p99 > 0 ? e.max / b.p99 : 0.0, figures(stepRate).median > 0 ? *std::min_element(
                    stepRate.begin(), stepRate.end()) : 0.0, r.median);
    UINT none = 0;
    DmxShutdown(none, [&] { delete pConsole; });
    DmxResetRefresh();
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    masterChange();
    const char* env = std::getenv("KALVO_GO_FADES");
    // Unset gives 5 fades; a value of 0 or one that does not parse gives 1.
    goTiming(env ? std::max(1, std::atoi(env)) : 5);
    return 0;
}
