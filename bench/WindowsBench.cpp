// bench-links: kalvo_output_windows
// The patch and monitor windows on the offscreen platform: opening the patch
// window with its 512 boxes filled from the patch (goal: 200 ms or less), and
// one monitor repaint of all 1024 value cells, each holding a value (goal:
// 2 ms or less).
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/CDimmer.h"
#include "output/CMonFrame.h"
#include "output/CMonView.h"
#include "output/CPatchFrame.h"
#include "output/CPatchView.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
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

void BM_MonitorRepaintAllValues(benchmark::State& state)
{
    CMonFrame* pFrame = CMonFrame::Open(g_pDoc, nullptr);
    pFrame->resize(1500, 800);
    QApplication::processEvents();
    CMonView* pView = pFrame->GetView();
    QRegion rgnValues;
    for (int a = 1; a <= 512; ++a) {
        rgnValues += CMonView::OutRect(a).ToQRect();
        rgnValues += CMonView::InRect(a).ToQRect();
    }
    for (auto _ : state) {
        // What one timer tick asks for: every value cell repainted.
        pView->OnTimer(1);
        pView->viewport()->repaint(rgnValues);
    }
    delete pFrame;
}
BENCHMARK(BM_MonitorRepaintAllValues)->Unit(benchmark::kMicrosecond);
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
