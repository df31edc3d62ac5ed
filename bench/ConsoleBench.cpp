// bench-links: kalvo_console kalvo_res
// The built desk: a full paint into a 1190 x 664 image (with and without
// every row showing its values), and one lever move with a row selected
// (24 mixes, frame writes, invalidations).
#include "bench/BenchConsoleView.h"
#include "console/CVudConsole.h"
#include "desk/CCross1Fader.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"
#include "desk/CVudFader.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "platform/CDC.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
// A built console on a view that reads back the document: the view is pointed at the document
// before Build runs.
struct Desk
{
    Desk()
    {
        view.m_pDoc = &doc;
        console.Build(&view);
        // Fader i gets level 3 * i, so 0 up to 213 for fader 71, and every fader stands at a
        // different height.
        for (int i = 0; i < 72; ++i)
            console.m_aFaders[i]->SetLevel(static_cast<BYTE>(i * 3));
    }
    // Declared before the view and the console, so it is constructed first and destroyed last
    // while the view holds its address.
    CKalvoCFDoc doc;
    BenchConsoleView view;
    CVudConsole console;
};

void paint(benchmark::State& state, bool showValues)
{
    Desk desk;
    for (CVud* row : desk.console.m_aRows)
        row->SetShowingValues(showValues);
    QImage img(1190, 664, QImage::Format_RGB32);
    for (auto _ : state) {
        // Refilled each pass so every paint starts from the same ground; the painter is made per
        // pass so each frame's painting ends inside the iteration.
        img.fill(qRgb(63, 63, 63));
        QPainter p(&img);
        CDC dc(&p);
        desk.console.Draw(&dc);
    }
}
void BM_PaintDesk(benchmark::State& state) { paint(state, false); }
void BM_PaintDeskShowingValues(benchmark::State& state) { paint(state, true); }
// With five repetitions the index is 5 * 99 / 100 = 4, the last of the sorted five, so this p99
// equals the maximum.
BENCHMARK(BM_PaintDesk)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("p99", [](const std::vector<double>& v) {
    std::vector<double> s(v);
    std::sort(s.begin(), s.end());
    return s[s.size() * 99 / 100];
});
BENCHMARK(BM_PaintDeskShowingValues)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LeverMove(benchmark::State& state)
{
    // One loopback device behind the registry, taken in by the refresh call, so the lever's frame
    // writes reach a real device.
    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    DmxRefreshProc(0, 0, 0, 0, 0);
    Desk desk;
    CVudConsole& c = desk.console;
    c.m_aLevers[0]->SelectRow(1);
    CRect rc;
    const CPoint knob = c.m_aLevers[0]->GetKnobRect(rc).CenterPoint();
    // Grabbing the knob at its centre makes each following move drag the lever.
    c.OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
    int dy = 0;
    for (auto _ : state) {
        // dy runs 1 to 249 and back to 0, so the knob is dragged up to 249 pixels above the grab
        // point and then jumps back.
        dy = (dy + 1) % 250;
        c.OnMouseMove(MK_LBUTTON, knob.x, knob.y - dy);
    }
    // Release, then stop output and reset the refresh so the next benchmark begins without this
    // device.
    c.OnLButtonUp(0, 0, 0);
    UINT none = 0;
    DmxShutdown(none, {});
    DmxResetRefresh();
}
BENCHMARK(BM_LeverMove)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, since the platform is chosen then; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
