// bench-links: kalvo_app
// The real console view on the offscreen platform, driven by synthetic
// pointer moves: user-interface thread CPU per move, the desk's handling and
// the paint it causes included, for a fader drag and for a lever drag with a
// row live. Baseline in the same run: one whole-desk render into an image.
// Then the whole view painted at 150 % and fitted to a 1024 x 768 screen,
// as ratios to the whole view at 100 %.
// The program runs itself a second time at device pixel ratio 2.
#include "app/CKalvoCFView.h"
#include "console/CVudConsole.h"
#include "desk/CCross1Fader.h"
#include "desk/CVudFader.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Counts the view's paints, so a figure that painted nothing is seen.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            ++m_nPaints;
        return false;
    }
    long m_nPaints = 0;
};

void send(QWidget* pTarget, QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(pt), QPointF(pt), pTarget->mapToGlobal(QPointF(pt)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &ev);
}

struct Figure
{
    double msPerMove;
    double paintsPerMove;
};

// Presses at ptStart, moves up and down along y nMoves times, each move
// followed by the paint it asks for, and releases.
Figure drag(CKalvoCFView& view, PaintCounter& counter, QPoint ptStart, int nMoves)
{
    QWidget* pVp = view.viewport();
    send(pVp, QEvent::MouseButtonPress, ptStart, Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    const long nPaints = counter.m_nPaints;
    const double t0 = threadCpuMs();
    for (int i = 0; i < nMoves; ++i) {
        const int dy = (i / 100) % 2 == 0 ? i % 100 : 100 - i % 100;
        send(pVp, QEvent::MouseMove, ptStart - QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    const double t1 = threadCpuMs();
    const long nPainted = counter.m_nPaints - nPaints;
    send(pVp, QEvent::MouseButtonRelease, ptStart, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    return {(t1 - t0) / nMoves, static_cast<double>(nPainted) / nMoves};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run()
{
    KalvoInitResources();
    // The zoom choice goes to a throw-away settings folder.
    QTemporaryDir home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    DmxRefreshProc(0, 0, 0, 0, 0);

    CKalvoCFDoc doc;
    CKalvoCFView view(&doc);
    view.resize(CKalvoCFView::kDeskWidth, CKalvoCFView::kDeskHeight);
    view.show();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    QApplication::processEvents();
    CVudConsole* pConsole = view.GetConsole();
    for (int i = 0; i < 72; ++i)
        pConsole->m_aFaders[i]->SetLevel(static_cast<BYTE>(i * 3));
    view.viewport()->repaint();
    const qreal dpr = view.viewport()->devicePixelRatioF();

    const int nMoves = 300;
    std::vector<double> full, fader, lever, faderPaints, leverPaints;
    for (int rep = 0; rep < 3; ++rep) {
        const double t0 = threadCpuMs();
        for (int i = 0; i < 50; ++i)
            (void)view.RenderDesk(dpr);
        full.push_back((threadCpuMs() - t0) / 50);

        CRect rc;
        const CPoint ptFader = pConsole->m_aFaders[30]->GetKnobRect(rc).CenterPoint();
        const Figure f = drag(view, counter, QPoint(ptFader.x, ptFader.y), nMoves);
        fader.push_back(f.msPerMove);
        faderPaints.push_back(f.paintsPerMove);

        pConsole->m_aLevers[0]->SelectRow(1);
        const CPoint ptLever = pConsole->m_aLevers[0]->GetKnobRect(rc).CenterPoint();
        const Figure l = drag(view, counter, QPoint(ptLever.x, ptLever.y), nMoves);
        lever.push_back(l.msPerMove);
        leverPaints.push_back(l.paintsPerMove);
    }

    const double base = median(full);
    std::printf("console view at device pixel ratio %.2f, %d moves per drag, median of 3 runs\n", dpr, nMoves);
    std::printf("  whole-desk render (baseline)      %.3f ms\n", base);
    std::printf("  fader drag        CPU per move     %.3f ms  (%.2f x baseline, %.2f paints per move)\n",
                median(fader), median(fader) / base, median(faderPaints));
    std::printf("  lever drag, row live, per move    %.3f ms  (%.2f x baseline, %.2f paints per move)\n",
                median(lever), median(lever) / base, median(leverPaints));

    // The whole view painted, at 100 %, at 150 % and fitted into what a
    // 1024 x 768 screen leaves for it. The three take turns, so that a noisy
    // neighbour weighs on all of them alike; each ratio is the median of the
    // ratios within one turn. The first paint after a change of zoom scales
    // the knob bitmaps afresh and is not counted.
    struct Whole
    {
        int nPercent;
        QSize szView;
        std::vector<double> runs;
    };
    Whole whole[] = {{100, QSize(CKalvoCFView::ViewWidth(), CKalvoCFView::kDeskHeight), {}},
                     {150, QSize(CKalvoCFView::ViewWidth(), CKalvoCFView::kDeskHeight) * 3 / 2, {}},
                     {CKalvoCFView::kZoomFit, QSize(1024, 700), {}}};
    double dFitFactor = 0;
    for (int rep = 0; rep < 9; ++rep) {
        for (Whole& w : whole) {
            view.resize(w.szView);
            view.SetZoomPercent(w.nPercent);
            QApplication::processEvents();
            view.viewport()->repaint();
            if (w.nPercent == CKalvoCFView::kZoomFit)
                dFitFactor = view.GetZoom();
            const double t0 = threadCpuMs();
            for (int i = 0; i < 20; ++i)
                view.viewport()->repaint();
            w.runs.push_back((threadCpuMs() - t0) / 20);
        }
    }
    auto ratio = [&](const Whole& w) {
        std::vector<double> ratios;
        for (size_t i = 0; i < w.runs.size(); ++i)
            ratios.push_back(w.runs[i] / whole[0].runs[i]);
        return median(ratios);
    };
    std::printf("  whole view at 100 %%                %.3f ms\n", median(whole[0].runs));
    std::printf("  whole view at 150 %%                %.3f ms  (%.2f x 100 %%)\n", median(whole[1].runs),
                ratio(whole[1]));
    std::printf("  whole view fitted to 1024 x 700    %.3f ms  (%.2f x 100 %%, factor %.3f)\n",
                median(whole[2].runs), ratio(whole[2]), dFitFactor);
    view.SetZoomPercent(100);
    std::fflush(stdout);
    return 0;  // the view's destruction shuts the output down
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool bChild = qEnvironmentVariableIsSet("KALVO_VIEW_BENCH_CHILD");
    int nResult = 0;
    {
        QApplication app(argc, argv);
        nResult = run();
        if (!bChild) {
            // The same figures at twice the pixels, in a second process:
            // the scale factor is read once at start.
            qputenv("KALVO_VIEW_BENCH_CHILD", "1");
            qputenv("QT_SCALE_FACTOR", "2");
            const int nChild = QProcess::execute(QCoreApplication::applicationFilePath(), {});
            nResult = nResult ? nResult : nChild;
        }
    }
    return nResult;
}
