#include "platform/CArray.h"
#include "platform/CDC.h"
#include "platform/CRect.h"
#include "platform/CScaledBitmaps.h"
#include "platform/MMTimer.h"
#include "platform/CPeriodicTimer.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <mutex>
#include <vector>
#include <chrono>
#include <thread>

TEST(CArrayTest, CheckedAccessThrowsOutsideTheList)
{
    CArray<int> a;
    EXPECT_THROW(a[0], CInvalidArgException);
    a.SetSize(3);
    EXPECT_EQ(a[2], 0);
    EXPECT_THROW(a[3], CInvalidArgException);
    EXPECT_THROW(a[-1], CInvalidArgException);
    EXPECT_EQ(a.Add(7), 3);
    EXPECT_EQ(a.Find(7), 3);
    a.RemoveAt(0);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_THROW(a.RemoveAt(2, 2), CInvalidArgException);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
}

TEST(CRectTest, EdgesAreExclusiveAndUnionSkipsEmpty)
{
    const CRect rc(10, 20, 30, 40);
    EXPECT_TRUE(rc.PtInRect({10, 20}));
    EXPECT_TRUE(rc.PtInRect({29, 39}));
    EXPECT_FALSE(rc.PtInRect({30, 39}));
    EXPECT_FALSE(rc.PtInRect({29, 40}));
    CRect moved = rc;
    moved.OffsetRect(-5, 5);
    EXPECT_EQ(moved, CRect(5, 25, 25, 45));
    CRect u;
    EXPECT_TRUE(u.UnionRect(rc, moved));
    EXPECT_EQ(u, CRect(5, 20, 30, 45));
    EXPECT_TRUE(u.UnionRect(CRect(), rc));
    EXPECT_EQ(u, rc);
    EXPECT_FALSE(u.UnionRect(CRect(), CRect(3, 3, 3, 9)));
}

namespace {
QImage blank(QRgb colour = qRgb(63, 63, 63))
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}
}  // namespace

TEST(CDCTest, RectangleAndFillCoverExactlyLeftToRightMinusOne)
{
    QImage img = blank();
    {
        QPainter p(&img);
        CDC dc(&p);
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        CBrush brush(RGB(0, 0, 255));
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.Rectangle(10, 5, 20, 15);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        dc.FillSolidRect(CRect(30, 5, 32, 8), RGB(0, 255, 0));
        dc.Rectangle(40, 10, 50, 11);  // one pixel high: pen only
    }
    struct Probe { int x, y; QRgb want; };
    const Probe probes[] = {
        {10, 5, qRgb(255, 0, 0)},   {19, 14, qRgb(255, 0, 0)}, {20, 14, qRgb(63, 63, 63)},
        {19, 15, qRgb(63, 63, 63)}, {9, 5, qRgb(63, 63, 63)},  {11, 6, qRgb(0, 0, 255)},
        {18, 13, qRgb(0, 0, 255)},  {30, 5, qRgb(0, 255, 0)},  {31, 7, qRgb(0, 255, 0)},
        {32, 7, qRgb(63, 63, 63)},  {31, 8, qRgb(63, 63, 63)}, {40, 10, qRgb(0, 0, 0)},
        {49, 10, qRgb(0, 0, 0)},    {40, 11, qRgb(63, 63, 63)},
    };
    for (const Probe& pr : probes)
        EXPECT_EQ(img.pixel(pr.x, pr.y), pr.want) << pr.x << "," << pr.y;
}

TEST(CDCTest, TextAlignmentAndOpaqueBackground)
{
    // Opaque text fills its cell with the background colour; single-line
    // vertical centring puts the cell in the middle, without single-line it
    // sits at the top.
    auto cellRows = [](UINT format) {
        QImage img(60, 60, QImage::Format_RGB32);
        img.fill(qRgb(63, 63, 63));
        {
            QPainter p(&img);
            CDC dc(&p);
            CFont font;
            font.CreatePointFont(90, QString());
            dc.SelectObject(&font);
            dc.SetBkColor(RGB(0, 0, 0));
            dc.SetTextColor(RGB(255, 255, 255));
            dc.DrawText(QStringLiteral("88"), CRect(0, 0, 60, 60), format);
        }
        int top = -1, bottom = -1, left = -1, right = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (img.pixel(x, y) != qRgb(63, 63, 63)) {
                    if (top < 0) top = y;
                    bottom = y;
                    if (left < 0 || x < left) left = x;
                    if (x > right) right = x;
                }
        return std::array<int, 4>{top, bottom, left, right};
    };
    const auto centred = cellRows(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const auto topped = cellRows(DT_CENTER | DT_VCENTER);
    const auto leftTop = cellRows(DT_LEFT);
    const auto right = cellRows(DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(topped[0], 0);
    EXPECT_GT(centred[0], 15);
    EXPECT_NEAR(centred[0] + centred[1], 59, 2);  // vertically centred
    EXPECT_NEAR(centred[2] + centred[3], 59, 2);  // horizontally centred
    EXPECT_EQ(leftTop[2], 0);
    EXPECT_EQ(right[3], 59);
}

TEST(CDCTest, PointFontsUseNinetySixDpiPixels)
{
    const int sizes[][2] = {{90, 12}, {100, 13}, {120, 16}, {140, 19}};
    for (const auto& s : sizes) {
        CFont font;
        font.CreatePointFont(s[0], QString());
        EXPECT_EQ(font.GetPixelSize(), s[1]) << s[0];
    }
}

TEST(CDCTest, BitBltCopiesARegisteredBitmapUnscaled)
{
    QImage knob(4, 3, QImage::Format_RGB32);
    knob.fill(qRgb(200, 0, 0));
    knob.setPixel(3, 2, qRgb(0, 200, 0));
    CBitmap::RegisterResource(9001, knob);
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadBitmap(9001));
    EXPECT_EQ(bmp.Width(), 4);
    EXPECT_FALSE(CBitmap().LoadBitmap(9999));
    QImage img = blank();
    {
        QPainter p(&img);
        CDC dc(&p);
        dc.BitBlt(10, 10, bmp.Width(), bmp.Height(), bmp, 0, 0);
    }
    EXPECT_EQ(img.pixel(10, 10), qRgb(200, 0, 0));
    EXPECT_EQ(img.pixel(13, 12), qRgb(0, 200, 0));
    EXPECT_EQ(img.pixel(14, 12), qRgb(63, 63, 63));
    EXPECT_EQ(img.pixel(13, 13), qRgb(63, 63, 63));
}

namespace {
// A bitmap whose every pixel differs, so a misplaced or wrongly scaled copy shows.
QImage patterned(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 + x * 20, 40 + y * 30, 200));
    return img;
}

// The desk drawn at a scale on a surface of a device pixel ratio, each bitmap
// at its place, with or without scaled copies kept.
QImage drawScaled(const CBitmap& bmp, qreal dZoom, qreal dpr, const std::vector<QPoint>& places,
                  CScaledBitmaps* pScaled)
{
    QImage img(QSize(120, 80) * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(qRgb(63, 63, 63));
    QPainter p(&img);
    p.scale(dZoom, dZoom);
    CDC dc(&p);
    dc.SetScaledBitmaps(pScaled);
    for (const QPoint& pt : places)
        dc.BitBlt(pt.x(), pt.y(), bmp.Width(), bmp.Height(), bmp, 0, 0);
    return img;
}
}  // namespace

TEST(CDCTest, ScaledBitmapsAreScaledOncePerScaleAndLandOnTheSamePixels)
{
    CBitmap::RegisterResource(9002, patterned(8, 6));
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadBitmap(9002));
    CScaledBitmaps scaled;
    // Places on whole device pixels: the copy must equal the painter's own
    // scaling pixel for pixel.
    const struct
    {
        qreal dZoom, dpr;
        std::vector<QPoint> places;
    } cases[] = {
        {2.0, 1.0, {{3, 4}, {20, 9}}},
        {1.5, 1.0, {{2, 4}, {30, 10}}},
        {1.0, 2.0, {{3, 4}, {21, 7}}},
        {1.5, 2.0, {{3, 5}, {40, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dZoom * c.dpr);
        const QImage imgCopied = drawScaled(bmp, c.dZoom, c.dpr, c.places, &scaled);
        EXPECT_TRUE(imgCopied == drawScaled(bmp, c.dZoom, c.dpr, c.places, nullptr));
        EXPECT_NE(imgCopied, drawScaled(bmp, 1.0, 1.0, c.places, nullptr));
        // One bitmap at one size: one copy, and only this scale's.
        EXPECT_EQ(scaled.Count(), 1);
    }

    // Between device pixels (x 1.5 at odd places) the copy covers the
    // rounded rectangle, every pixel of it from the bitmap, nothing beside it.
    const QImage img = drawScaled(bmp, 1.5, 1.0, {{3, 5}}, &scaled);
    const QRect rcDevice(5, 8, 12, 9);  // 4.5..16.5 x 7.5..16.5 rounded
    const QImage source = patterned(8, 6);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (!rcDevice.contains(x, y)) {
                ASSERT_EQ(px, qRgb(63, 63, 63)) << x << "," << y;
                continue;
            }
            // Nearest source pixel of the 8 x 6 bitmap over 12 x 9 pixels.
            const int xs = (x - rcDevice.left()) * 8 / 12;
            const int ys = (y - rcDevice.top()) * 6 / 9;
            ASSERT_EQ(px, source.pixel(xs, ys)) << x << "," << y;
        }
    }

    // A fitted scale gives a size or its neighbour by position (here 6 x 5,
    // 6 x 4 and 7 x 5): each copy covers its own rounded rectangle exactly.
    // All of them go when the scale changes.
    const std::vector<QPoint> places{{0, 0}, {10, 1}, {20, 12}, {30, 33}};
    const QImage imgFitted = drawScaled(bmp, 0.77, 1.0, places, &scaled);
    QRegion rgnCovered;
    for (const QPoint& pt : places)
        rgnCovered += QRect(QPoint(qRound(pt.x() * 0.77), qRound(pt.y() * 0.77)),
                            QPoint(qRound((pt.x() + 8) * 0.77) - 1, qRound((pt.y() + 6) * 0.77) - 1));
    for (int y = 0; y < imgFitted.height(); ++y)
        for (int x = 0; x < imgFitted.width(); ++x)
            ASSERT_EQ(imgFitted.pixel(x, y) != qRgb(63, 63, 63), rgnCovered.contains(QPoint(x, y))) << x << "," << y;
    EXPECT_EQ(scaled.Count(), 3);
    drawScaled(bmp, 3.0, 1.0, {{1, 1}}, &scaled);
    EXPECT_EQ(scaled.Count(), 1);
}

TEST(CDCTest, ScaledBitmapsStayBounded)
{
    CScaledBitmaps scaled;
    std::vector<QImage> images;
    for (int i = 0; i < CScaledBitmaps::kMaxBitmaps * 2; ++i) {
        images.push_back(patterned(4, 4));
        const QImage& copy = scaled.Get(images.back(), QRect(0, 0, 4, 4), QSize(6, 6), 1.5, 1.5);
        EXPECT_EQ(copy.size(), QSize(6, 6));
        EXPECT_LE(scaled.Count(), CScaledBitmaps::kMaxBitmaps);
    }
}

TEST(CDCTest, ARegionTheSurfaceClipsOnlySkipsWhatLiesOutside)
{
    QImage img = blank();
    {
        QPainter p(&img);
        CDC dc(&p);
        dc.SetVisibleRegion(QRegion(10, 10, 10, 10), true);
        EXPECT_FALSE(p.hasClipping());
        dc.FillSolidRect(CRect(30, 30, 40, 40), RGB(255, 0, 0));  // wholly outside: skipped
        dc.FillSolidRect(CRect(15, 15, 25, 25), RGB(0, 255, 0));  // drawn whole: the surface clips
    }
    EXPECT_EQ(img.pixel(35, 35), qRgb(63, 63, 63));
    EXPECT_EQ(img.pixel(22, 22), qRgb(0, 255, 0));
}

namespace {
std::atomic<int> g_ticks{0};
std::atomic<bool> g_inCallback{false};
void countTick(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR)
{
    g_inCallback = true;
    g_ticks += static_cast<int>(dwUser);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    g_inCallback = false;
}
}  // namespace

TEST(MMTimerTest, PeriodicTicksStopOnceKillReturns)
{
    g_ticks = 0;
    const UINT id = timeSetEvent(5, 1, countTick, 1, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    while (g_ticks < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_FALSE(g_inCallback.load());
    const int after = g_ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(g_ticks, after);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
    EXPECT_EQ(timeSetEvent(0, 1, countTick, 1, TIME_PERIODIC), 0u);
}

TEST(PeriodicTimerTest, ALateTickServesThePassedDeadlineAndKeepsThePhase)
{
    // The first tick overruns the next deadline by a little, the second by
    // more than a whole period. The one passed deadline is served at once;
    // of two passed deadlines only the later one is; all stay on the phase.
    using namespace std::chrono;
    const auto period = milliseconds(40);
    std::mutex mtx;
    std::vector<steady_clock::time_point> served;
    std::vector<steady_clock::time_point> ended;
    CPeriodicTimer timer(period, [&] {
        const auto deadline = CPeriodicTimer::ServedDeadline();
        std::lock_guard<std::mutex> lock(mtx);
        if (served.size() == 0)
            std::this_thread::sleep_until(deadline + period * 5 / 4);
        else if (served.size() == 1)
            std::this_thread::sleep_until(deadline + period * 9 / 4);
        served.push_back(deadline);
        ended.push_back(steady_clock::now());
    });
    timer.Start();
    for (;;) {
        std::this_thread::sleep_for(milliseconds(5));
        std::lock_guard<std::mutex> lock(mtx);
        if (served.size() >= 3)
            break;
    }
    timer.Kill();
    std::lock_guard<std::mutex> lock(mtx);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((served[i] - served[0]) % period, steady_clock::duration::zero());
        // The deadline served next is the latest one at or before the end of
        // the previous tick: none left out between, none bunched.
        EXPECT_LE(served[i], ended[i - 1]);
        EXPECT_GT(served[i] + period, ended[i - 1]);
    }
}

TEST(PeriodicTimerTest, ThreadRunsAtRealTimePriorityWhereAllowed)
{
    // What the thread reports is what its ticks run with; priority 0 asks
    // for nothing. Either way the ticks come.
    struct Case
    {
        int priority;
        bool mayBeRealtime;
    };
    // Whether this process may have real-time threads at all.
    bool allowed = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = CPeriodicTimer::DefaultRealtimePriority;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    for (const Case c : {Case{CPeriodicTimer::DefaultRealtimePriority, true}, Case{0, false}}) {
        SCOPED_TRACE(c.priority);
        CPeriodicTimer::SetRealtimePriority(c.priority);
        std::atomic<int> policy{-1};
        std::atomic<int> priority{-1};
        CPeriodicTimer timer(std::chrono::milliseconds(5), [&] {
            sched_param param{};
            int p = 0;
            pthread_getschedparam(pthread_self(), &p, &param);
            priority = param.sched_priority;
            policy = p;
        });
        timer.Start();
        while (policy.load() < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timer.Kill();
        const bool realtime = policy == SCHED_FIFO;
        EXPECT_EQ(timer.RunsRealtime(), realtime);
        if (realtime)
            EXPECT_EQ(priority, c.priority);
        else
            EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(realtime, c.mayBeRealtime && allowed);
    }
    CPeriodicTimer::SetRealtimePriority(CPeriodicTimer::DefaultRealtimePriority);
}

TEST(PeriodicTimerTest, ARestLeavesOutTheDeadlinesUntilItEndsOrAWakeComes)
{
    // The first tick rests for an hour, a wake ends it; the second rests for
    // three periods; the third rests for an hour again and Kill ends it.
    using namespace std::chrono;
    const auto period = milliseconds(5);
    std::mutex mtx;
    std::vector<steady_clock::time_point> served;
    CPeriodicTimer timer(period, [&] {
        const auto deadline = CPeriodicTimer::ServedDeadline();
        std::lock_guard<std::mutex> lock(mtx);
        served.push_back(deadline);
        CPeriodicTimer::RestUntil(served.size() == 2 ? deadline + 3 * period : deadline + hours(1));
    });
    auto count = [&] {
        std::lock_guard<std::mutex> lock(mtx);
        return served.size();
    };
    auto waitFor = [&](size_t n) {
        while (count() < n)
            std::this_thread::sleep_for(milliseconds(1));
    };
    timer.Start();
    waitFor(1);
    std::this_thread::sleep_for(10 * period);
    EXPECT_EQ(count(), 1u) << "a tick came while the timer rested";
    const auto woken = steady_clock::now();
    timer.Wake();
    waitFor(3);
    timer.Kill();  // returns while the third tick's rest has an hour to go
    std::lock_guard<std::mutex> lock(mtx);
    EXPECT_EQ(served.size(), 3u);
    for (size_t i = 1; i < served.size(); ++i)
        EXPECT_EQ((served[i] - served[0]) % period, steady_clock::duration::zero()) << i;
    EXPECT_GT(served[1], woken);
    EXPECT_GE(served[2], served[1] + 3 * period);
}
