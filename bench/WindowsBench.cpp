// bench-links: kalvo_windows
// The patch and monitor windows on the offscreen platform: opening the patch
// window with its 512 boxes filled from the patch (goal: 200 ms or less), and
// one monitor repaint of all 1024 value cells, each holding a value (goal:
// 2 ms or less, at its own size and drawn smaller), and the patch window
// resized between its own size and a 1024 x 768 screen's.
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/CDimmer.h"
#include "windows/CMonFrame.h"
#include "windows/CMonView.h"
#include "windows/CPatchFrame.h"
#include "windows/CPatchView.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "platform/CViewScale.h"
#include "show/CKalvoCFDoc.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRegion>

namespace {
CKalvoCFDoc* g_pDoc = nullptr;

void BM_OpenPatchWindow(benchmark::State& state)
{
    for (auto _ : state) {
        CPatchFrame* pFrame = CPatchFrame::Open(g_pDoc, nullptr);
        // Shown and painted once, as the operator first sees it.
        pFrame->GetView()->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        delete pFrame;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPatchWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// At the monitor's own size, and in the window a 1024 x 768 screen gives it
// (drawn smaller).
void BM_MonitorRepaintAllValues(benchmark::State& state)
{
    CMonFrame* pFrame = CMonFrame::Open(g_pDoc, nullptr);
    pFrame->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QApplication::processEvents();
    CMonView* pView = pFrame->GetView();
    const CViewScale scale(pView->GetScale());
    QRegion rgnValues;
    for (int a = 1; a <= 512; ++a) {
        rgnValues += scale.ToWindowOutward(CMonView::OutRect(a).ToQRect());
        rgnValues += scale.ToWindowOutward(CMonView::InRect(a).ToQRect());
    }
    state.counters["scale"] = scale.GetFactor();
    for (auto _ : state) {
        // What one timer tick asks for: every value cell repainted.
        pView->OnTimer(1);
        pView->viewport()->repaint(rgnValues);
    }
    delete pFrame;
}
BENCHMARK(BM_MonitorRepaintAllValues)->Args({1500, 800})->Args({1008, 499})->Unit(benchmark::kMicrosecond);

// The patch window made smaller by hand and back: 512 boxes placed and
// lettered again each way, and the patch repainted.
void BM_ResizePatchWindow(benchmark::State& state)
{
    CPatchFrame* pFrame = CPatchFrame::Open(g_pDoc, nullptr);
    QApplication::processEvents();
    for (auto _ : state) {
        pFrame->resize(1008, 424);
        pFrame->GetView()->viewport()->repaint();
        pFrame->resize(1500, 700);
        pFrame->GetView()->viewport()->repaint();
    }
    delete pFrame;
    QApplication::processEvents();
}
BENCHMARK(BM_ResizePatchWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A show with the fresh desk's patch, and one interface whose output
    // and input frames carry a value in every slot.
    CKalvoCFDoc doc;
    for (int d = 0; d <= 512; ++d)
        doc.m_arrDimmers.Add(new CDimmer);
    for (int n = 1; n <= 24; ++n)
        doc.m_arrDimmers[n]->SetChannel(n);
    g_pDoc = &doc;
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    CLoopbackBus::Instance().SetDeviceCount(1);
    CLoopbackBus::Frame input{};
    for (int i = 1; i <= 512; ++i)
        input[static_cast<size_t>(i)] = static_cast<std::uint8_t>(1 + i % 255);
    CLoopbackBus::Instance().SetInputFrame(0, input);
    DmxRefreshProc(0, 0, 0, 0, 0);
    DmxRefreshProc(0, 0, 0, 0, 0);
    for (int a = 1; a <= 512; ++a)
        DmxWriteSlot(a, static_cast<BYTE>(255 - a % 200));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    UINT nNone = 0;
    DmxShutdown(nNone, {});
    for (CDimmer* p : doc.m_arrDimmers)
        delete p;
    return 0;
}
