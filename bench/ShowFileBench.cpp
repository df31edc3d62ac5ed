// bench-links: kalvo_app
// The show file and the view: writing and reading a show through the
// archive, opening a show into the real desk (repatch of 512 dimmers, 24
// names, 72 faders, the recompute), and one whole paint of the view.
#include "app/CKalvoCFView.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "res/KalvoResources.h"
#include "show/CArchive.h"
#include "show/CKalvoCFDoc.h"
#include "show/CShowData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

namespace {

// Dimmer d is patched to (d - 1) % 25, so the 512 dimmers cycle over 0 to 24 (dimmer 26 goes to 0
// again). Level i is i * 3, at most 213 for i = 71, so it fits a BYTE.
CShowData sampleShow()
{
    CShowData show;
    for (int d = 1; d <= 512; ++d)
        show.m_arrPatch[d - 1] = (d - 1) % 25;
    for (int i = 0; i < 24; ++i)
        show.m_arrNames[i] = QStringLiteral("チャンネル %1").arg(i + 1);
    for (int i = 0; i < 72; ++i)
        show.m_arrLevels[i] = static_cast<BYTE>(i * 3);
    return show;
}

// The flush comes before the bytes are returned, so the array holds everything the archive was
// given.
QByteArray storeBytes(const CShowData& show)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    CArchive ar(&buf, CArchive::store);
    show.Store(ar);
    ar.Flush();
    return bytes;
}

void BM_StoreShow(benchmark::State& state)
{
    const CShowData show = sampleShow();
    for (auto _ : state)
        benchmark::DoNotOptimize(storeBytes(show));
}
BENCHMARK(BM_StoreShow);

void BM_LoadShow(benchmark::State& state)
{
    // The show is stored once, outside the timed loop. Each round opens a fresh read buffer at the
    // start of the same bytes, so only the load is timed.
    QByteArray bytes = storeBytes(sampleShow());
    for (auto _ : state) {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        CArchive ar(&buf, CArchive::load);
        CShowData show;
        show.Load(ar);
        benchmark::DoNotOptimize(show);
    }
}
BENCHMARK(BM_LoadShow);

void BM_OpenShowIntoTheDesk(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("bench.kalvo"));
    {
        QFile file(strPath);
        file.open(QIODevice::WriteOnly);
        file.write(storeBytes(sampleShow()));
    }
    CKalvoCFDoc doc;
    // The view exists for every round and is deleted before the refresh is reset.
    auto* pView = new CKalvoCFView(&doc);
    QString strError;
    for (auto _ : state) {
        // A failed open marks the run as an error, and the loop goes on.
        if (!doc.OnOpenDocument(strPath, strError))
            state.SkipWithError("open failed");
    }
    delete pView;
    DmxResetRefresh();
}
BENCHMARK(BM_OpenShowIntoTheDesk)->Unit(benchmark::kMicrosecond);

void BM_PaintView(benchmark::State& state)
{
    CKalvoCFDoc doc;
    auto* pView = new CKalvoCFView(&doc);
    // The argument is the device pixel ratio, 1 or 2 as registered below.
    const qreal dpr = static_cast<qreal>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(pView->RenderDesk(dpr));
    delete pView;
    DmxResetRefresh();
}
BENCHMARK(BM_PaintView)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    // One loopback device is set up before any benchmark runs, and all of them share it.
    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
