// bench-links: kalvo_desk kalvo_res
// One lever move's worth of mixing (24 channels, both rows selected, across
// the proportional and overlap ranges), and painting one channel strip with
// its three faders and their values into an image.
#include "desk/CChanLvDisp.h"
#include "desk/CChanModule.h"
#include "desk/CVud.h"
#include "desk/CVudFader.h"
#include "platform/CDC.h"
#include "support/CRecordingDeskView.h"
#include "res/KalvoResources.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

// The strip keeps pointers to the faders beside it, so a Channel must not move once built; the
// vector below holds each one behind a unique_ptr.
struct Channel
{
    CVudFader faders[3];
    CChanModule strip;
};

void BM_MixOneLeverMove(benchmark::State& state)
{
    std::vector<std::unique_ptr<Channel>> channels;
    for (int j = 1; j <= 24; ++j) {
        auto c = std::make_unique<Channel>();
        c->strip.SetRowCount(3);
        for (int r = 1; r <= 3; ++r) {
            // Level (37j + 91r) & 0xFF: channel 1 gets 128, 219 and 54 on rows 1 to 3, so the
            // levels vary across rows and channels.
            c->faders[r - 1].SetLevel(static_cast<BYTE>((j * 37 + r * 91) & 0xFF));
            c->strip.SetFader(r, &c->faders[r - 1]);
        }
        channels.push_back(std::move(c));
    }
    int a = 0;
    for (auto _ : state) {
        // Lever A moves, lever B holds at 128: every move mixes all 24.
        a = (a + 1) & 0xFF;
        unsigned sum = 0;
        for (auto& c : channels)
            sum += c->strip.Mix(static_cast<BYTE>(a), 128, 1, 2);
        // The sum keeps all 24 mixes from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    // 24 mixes per iteration, so the reported rate is channels mixed per second.
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_MixOneLeverMove);

void BM_DrawOneStrip(benchmark::State& state)
{
    // Loaded before the knob bitmaps are set below.
    KalvoInitResources();
    CRecordingDeskView view;
    // Index 0 is unused, so row r is rows[r].
    CVud rows[4];
    Channel c;
    CChanLvDisp lv;
    lv.SetRect(203, 3, 237, 26);
    lv.SetFontSize(140);
    lv.SetView(&view);
    c.strip.SetRowCount(3);
    for (int r = 1; r <= 3; ++r) {
        rows[r].SetNumber(r);
        rows[r].SetShowingValues(state.range(0) != 0);
        CVudFader& f = c.faders[r - 1];
        // Row 1 is placed at 475, row 2 at 299 and row 3 at 123.
        f.SetGeometry(220, 176 * (4 - r) - 53, 144, 40, 166);
        f.SetView(&view);
        f.SetChannel(5);
        f.SetRow(&rows[r]);
        f.SetKnobBitmap(132);
        f.SetGrabbedKnobBitmap(3);
        // Levels 80, 160 and 240 for rows 1 to 3.
        f.SetLevel(static_cast<BYTE>(r * 80));
        c.strip.SetFader(r, &f);
    }
    c.strip.SetLevelDisplay(&lv);
    QImage image(1190, 664, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        CDC dc(&painter);
        c.strip.Draw(&dc);
    }
}
// Run once with values hidden (0) and once shown (1), read through state.range(0).
BENCHMARK(BM_DrawOneStrip)->Arg(0)->Arg(1)->ArgName("values");

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
