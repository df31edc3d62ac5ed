// bench-links: kalvo_app
// What the stage journal costs. First per state: taking it from the desk (on
// the user-interface thread), encoding it, and writing it (on the writer
// thread; the sync to disk comes once the desk rests), beside a whole-desk
// render in the same run. Then a fader drag as a hand makes it, 60 moves a second with
// each move's paint, the whole process's CPU (the writer thread included)
// with the journal attached and without, taking turns; the figure is the
// ratio of the two.
#include "app/CKalvoCFView.h"
#include "app/CStageJournal.h"
#include "console/CVudConsole.h"
#include "control/CStageSnapshot.h"
#include "desk/CVudFader.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/DmxRefresh.h"
#include "res/KalvoResources.h"
#include "show/CJournalFile.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void send(QWidget* pTarget, QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(pt), QPointF(pt), pTarget->mapToGlobal(QPointF(pt)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &ev);
}

// A drag of fader 31's knob, nMoves at 60 moves a second; the process's CPU
// per move.
double pacedDrag(CKalvoCFView& view, int nMoves)
{
    CRect rc;
    const CPoint ptKnob = view.GetConsole()->m_aFaders[30]->GetKnobRect(rc).CenterPoint();
    const QPoint ptStart(ptKnob.x, ptKnob.y);
    QWidget* pVp = view.viewport();
    send(pVp, QEvent::MouseButtonPress, ptStart, Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    const double t0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < nMoves; ++i) {
        const int dy = (i / 100) % 2 == 0 ? i % 100 : 100 - i % 100;
        send(pVp, QEvent::MouseMove, ptStart - QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
        // The time to the next move passes in the event loop, as it would.
        const qint64 nLeft = (i + 1) * 1000LL / 60 - clock.elapsed();
        if (nLeft > 0) {
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(nLeft), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    const double t1 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    send(pVp, QEvent::MouseButtonRelease, ptStart, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    return (t1 - t0) / nMoves;
}

int run()
{
    KalvoInitResources();
    QTemporaryDir home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    CLoopbackBus::Instance().SetDeviceCount(1);
    CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    DmxRefreshProc(0, 0, 0, 0, 0);

    CKalvoCFDoc doc;
    CKalvoCFView view(&doc);
    view.resize(CKalvoCFView::kDeskWidth, CKalvoCFView::kDeskHeight);
    view.show();
    QApplication::processEvents();
    CVudConsole* pConsole = view.GetConsole();
    for (int i = 0; i < 72; ++i)
        pConsole->m_aFaders[i]->SetLevel(static_cast<BYTE>(i * 3));
    view.viewport()->repaint();

    // Per state.
    const int nStates = 200;
    double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < 50; ++i)
        (void)view.RenderDesk(1.0);
    const double dRender = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0) / 50;
    CStageState state;
    t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < nStates; ++i)
        state = CStageSnapshot::Take(*view.GetControl(), doc);
    const double dTake = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0) / nStates;
    QByteArray data;
    t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < nStates; ++i)
        data = CJournalFile::Encode(state);
    const double dEncode = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0) / nStates;
    const QString strPath = home.filePath(QStringLiteral("stage"));
    QElapsedTimer wall;
    wall.start();
    t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    int nFailed = 0;
    for (int i = 0; i < nStates; ++i)
        nFailed += CJournalFile::Write(strPath, data, false, nullptr) ? 0 : 1;
    const double dWrite = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0) / nStates;
    const double dWriteWall = static_cast<double>(wall.nsecsElapsed()) / 1e6 / nStates;

    std::printf("stage journal, %lld bytes a state\n", static_cast<long long>(data.size()));
    std::printf("  whole-desk render (baseline)     %.3f ms\n", dRender);
    std::printf("  take the state (UI thread)       %.4f ms  (%.3f x baseline)\n", dTake, dTake / dRender);
    std::printf("  encode (writer thread)           %.4f ms  (%.3f x baseline)\n", dEncode, dEncode / dRender);
    std::printf("  write (writer thread)            %.4f ms CPU, %.3f ms wall (%d of %d failed)\n", dWrite,
                dWriteWall, nFailed, nStates);
    QElapsedTimer sync;
    sync.start();
    CJournalFile::Sync(strPath);
    std::printf("  sync once the desk rests         %.3f ms wall\n", static_cast<double>(sync.nsecsElapsed()) / 1e6);

    // The paced drag, with and without the journal, taking turns.
    const int nMoves = 120;
    std::vector<double> without, with, ratios;
    quint64 nWrites = 0;
    for (int rep = 0; rep < 9; ++rep) {
        const double dWithout = pacedDrag(view, nMoves);
        CStageJournal journal(home.filePath(QStringLiteral("state")));
        journal.Open();
        journal.Attach(view.GetControl(), &doc);
        journal.Flush();
        const quint64 nBefore = journal.GetWrites();
        const double dWith = pacedDrag(view, nMoves);
        journal.Flush();
        nWrites += journal.GetWrites() - nBefore;
        journal.Detach();
        without.push_back(dWithout);
        with.push_back(dWith);
        ratios.push_back(dWith / dWithout);
    }
    std::printf("fader drag at 60 moves a second, process CPU per move, median of 9 turns of %d moves\n", nMoves);
    std::printf("  without the journal              %.3f ms\n", median(without));
    std::printf("  with the journal                 %.3f ms  (%.3f x without; %.1f writes a second)\n",
                median(with), median(ratios), static_cast<double>(nWrites) / (9.0 * nMoves / 60.0));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run();
}
