// The input/output monitor on the offscreen platform, against loopback
// interfaces: what each cell shows, which interface is shown, the repaint
// the window timer asks for, and how the windows open and close.
#include "output/OutputFixture.h"

#include "windows/CMonFrame.h"
#include "windows/CMonView.h"
#include "platform/CDC.h"
#include "show/CKalvoCFDoc.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {
constexpr COLORREF CR_LABEL = RGB(191, 191, 191);
constexpr COLORREF CR_OUT = RGB(255, 255, 230);
constexpr COLORREF CR_IN = RGB(127, 127, 127);

// The whole monitor as OnDraw paints it.
QImage Render(CMonView& view)
{
    QImage img(CMonView::CX_SCROLL, CMonView::CY_SCROLL, QImage::Format_RGB32);
    img.fill(Qt::magenta);  // anything OnDraw leaves unpainted shows up
    QPainter painter(&img);
    CDC dc(&painter);
    view.OnDraw(&dc);
    return img;
}

// The top 20 rows of a cell: a text sits there, and the cell below starts
// 20 rows further down.
QImage TextArea(const QImage& img, const CRect& rc)
{
    return img.copy(rc.left, rc.top, rc.Width(), 20);
}

// What a cell must look like: the text centred at the top of a black cell.
QImage Expected(const QString& text, COLORREF cr, int nWidth = 30)
{
    QImage img(nWidth, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter painter(&img);
        CDC dc(&painter);
        CFont font;
        font.CreatePointFont(100, QString());
        CFont* pOld = dc.SelectObject(&font);
        dc.SetBkColor(RGB(0, 0, 0));
        dc.SetTextColor(cr);
        dc.DrawText(text, CRect(0, 0, nWidth, 30), DT_CENTER | DT_VCENTER);
        dc.SelectObject(pOld);
    }
    return img.copy(0, 0, nWidth, 20);
}

CLoopbackBus::Frame InputFrame(std::initializer_list<std::pair<int, int>> cells)
{
    CLoopbackBus::Frame f{};
    for (auto [slot, value] : cells)
        f[static_cast<size_t>(slot)] = static_cast<std::uint8_t>(value);
    return f;
}
}  // namespace

class MonViewTest : public OutputFixture
{
protected:
    void SetUp() override
    {
        OutputFixture::SetUp();
        DmxClearLevels();
    }
    // Devices found, opened, and one transfer done so input frames are read.
    void Attach(std::initializer_list<CLoopbackBus::Frame> inputs)
    {
        Bus().SetDeviceCount(static_cast<int>(inputs.size()));
        int i = 0;
        for (const auto& f : inputs)
            Bus().SetInputFrame(i++, f);
        Tick();
        Tick();
    }
    CKalvoCFDoc m_doc;
};

TEST_F(MonViewTest, WithoutDeviceOnlyLabelsAndAddresses)
{
    CMonView view(&m_doc);
    DmxWriteSlot(1, 200);  // recorded, but there is no interface to show it
    const QImage img = Render(view);
    EXPECT_EQ(TextArea(img, CRect(5, 30, 40, 60)), Expected(QStringLiteral("OUT"), CR_LABEL, 35));
    EXPECT_EQ(TextArea(img, CRect(5, 650, 40, 680)), Expected(QStringLiteral("IN"), CR_LABEL, 35));
    for (int a : {1, 50, 51, 500, 501, 512}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(TextArea(img, CMonView::AddressRect(a)), Expected(QString::number(a), CR_LABEL));
        EXPECT_EQ(TextArea(img, CMonView::OutRect(a)), Expected(QString(), CR_OUT));
        EXPECT_EQ(TextArea(img, CMonView::InRect(a)), Expected(QString(), CR_IN));
    }
    // The last band stops at 512: where 513 would stand is black.
    EXPECT_EQ(TextArea(img, CMonView::AddressRect(513)), Expected(QString(), CR_LABEL));
    // Nothing is left unpainted.
    EXPECT_EQ(img.pixelColor(1469, 699), QColor(Qt::black));
}

TEST_F(MonViewTest, ShowsTheFirstDevicesFramesWithZeroAsEmpty)
{
    Attach({InputFrame({{1, 0}, {2, 9}, {300, 255}, {512, 128}}),
            InputFrame({{1, 77}, {2, 66}, {3, 55}, {300, 44}, {512, 33}})});
    struct Case
    {
        int a;
        int out;  // written to the address (device 0)
        int in;   // from device 0's input frame above
    };
    const Case cases[] = {{1, 0, 0}, {2, 7, 9}, {3, 255, 0}, {300, 0, 255}, {512, 100, 128}};
    for (const Case& c : cases)
        DmxWriteSlot(c.a, static_cast<BYTE>(c.out));
    DmxWriteSlot(512 + 1, 99);  // device 1 carries 513.., never shown
    CMonView view(&m_doc);
    const QImage img = Render(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(TextArea(img, CMonView::AddressRect(c.a)), Expected(QString::number(c.a), CR_LABEL));
        EXPECT_EQ(TextArea(img, CMonView::OutRect(c.a)), Expected(c.out ? QString::number(c.out) : QString(), CR_OUT));
        EXPECT_EQ(TextArea(img, CMonView::InRect(c.a)), Expected(c.in ? QString::number(c.in) : QString(), CR_IN));
    }
}

TEST_F(MonViewTest, DropOfAllDevicesEmptiesTheCellsUntilTheyAreFoundAgain)
{
    Attach({InputFrame({{5, 50}})});
    DmxWriteSlot(5, 40);
    CMonView view(&m_doc);
    EXPECT_EQ(TextArea(Render(view), CMonView::OutRect(5)), Expected(QStringLiteral("40"), CR_OUT));

    DmxRequestDrop();
    Tick();
    ASSERT_EQ(DmxDeviceCount(), 0);
    QImage img = Render(view);
    EXPECT_EQ(TextArea(img, CMonView::OutRect(5)), Expected(QString(), CR_OUT));
    EXPECT_EQ(TextArea(img, CMonView::InRect(5)), Expected(QString(), CR_IN));
    EXPECT_EQ(TextArea(img, CMonView::AddressRect(5)), Expected(QStringLiteral("5"), CR_LABEL));

    Tick();  // found again: its output frame carries the current levels
    EXPECT_EQ(TextArea(Render(view), CMonView::OutRect(5)), Expected(QStringLiteral("40"), CR_OUT));
    Tick();  // and its input after the first transfer
    EXPECT_EQ(TextArea(Render(view), CMonView::InRect(5)), Expected(QStringLiteral("50"), CR_IN));
}

// At its own size the timer repaints exactly the value cells. In a window
// too small even for the monitor drawn at half size, it repaints every cell
// where it is drawn, scrolled, and nothing more than a pixel around them.
TEST_F(MonViewTest, TimerRepaintsEveryValueCellAtItsScrolledPlace)
{
    struct Case
    {
        QSize sizeFrame;
        qreal dScale;
        QPoint ptScroll;
    };
    for (const Case& c : {Case{QSize(1600, 900), 1.0, QPoint(0, 0)}, Case{QSize(600, 300), 0.5, QPoint(100, 70)}}) {
        SCOPED_TRACE(c.dScale);
        std::unique_ptr<CMonFrame> pFrame(CMonFrame::Open(&m_doc, nullptr));
        ASSERT_NE(pFrame, nullptr);
        pFrame->resize(c.sizeFrame);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame.get()));
        CMonView* pView = pFrame->GetView();
        ASSERT_EQ(pView->GetScale(), c.dScale);
        pView->horizontalScrollBar()->setValue(c.ptScroll.x());
        pView->verticalScrollBar()->setValue(c.ptScroll.y());
        ASSERT_EQ(pView->GetScrollPosition(), CPoint(c.ptScroll.x(), c.ptScroll.y()));
        QApplication::processEvents();

        struct Catcher : QObject
        {
            QRegion region;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    region += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } catcher;
        pView->viewport()->installEventFilter(&catcher);
        pView->OnTimer(1);
        QApplication::processEvents();
        pView->viewport()->removeEventFilter(&catcher);

        // Each cell where it is drawn: its edges at the scale, to the pixel.
        auto drawn = [&](const CRect& rc) {
            const QRectF rcScaled(rc.left * c.dScale, rc.top * c.dScale, rc.Width() * c.dScale, rc.Height() * c.dScale);
            return rcScaled.toAlignedRect().translated(-c.ptScroll);
        };
        QRegion cells;
        QRegion around;
        for (int a = 1; a <= 512; ++a) {
            for (const CRect& rc : {CMonView::OutRect(a), CMonView::InRect(a)}) {
                cells += drawn(rc);
                around += drawn(rc).adjusted(-2, -2, 2, 2);
            }
        }
        cells &= pView->viewport()->rect();
        if (c.dScale == 1.0) {
            EXPECT_EQ(catcher.region, cells);
        }
        EXPECT_TRUE((cells - catcher.region).isEmpty());
        EXPECT_TRUE((catcher.region - around).isEmpty());
    }
}

TEST_F(MonViewTest, EveryOpenIsAnotherWindowShowingTheSameValues)
{
    Attach({InputFrame({})});
    DmxWriteSlot(10, 123);
    m_doc.SetTitle(QStringLiteral("show.kalvo"));
    QPointer<CMonFrame> p1 = CMonFrame::Open(&m_doc, nullptr);
    QPointer<CMonFrame> p2 = CMonFrame::Open(&m_doc, nullptr);
    ASSERT_TRUE(p1 && p2);
    EXPECT_NE(p1.data(), p2.data());
    EXPECT_EQ(m_doc.GetViews().size(), 2u);
    EXPECT_EQ(p1->windowTitle(), QStringLiteral("入出力モニタ - 機器なし (ディマー 1〜512) - show.kalvo"));
    EXPECT_EQ(Render(*p1->GetView()), Render(*p2->GetView()));
    EXPECT_EQ(TextArea(Render(*p2->GetView()), CMonView::OutRect(10)), Expected(QStringLiteral("123"), CR_OUT));

    // The menu: "ファイル(&F)" with "閉じる", which closes only its own window.
    QAction* pClose = p1->GetCloseAction();
    EXPECT_EQ(pClose->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(pClose->data().toInt(), 32775);
    pClose->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p1.isNull());
    EXPECT_FALSE(p2.isNull());
    EXPECT_EQ(m_doc.GetViews().size(), 1u);
    delete p2.data();
    EXPECT_TRUE(m_doc.GetViews().empty());
}

TEST_F(MonViewTest, ClosesWithTheMainWindowButNotWhenItIsMinimised)
{
    auto* pMain = new QMainWindow;
    pMain->show();
    QPointer<CMonFrame> p1 = CMonFrame::Open(&m_doc, pMain);
    QPointer<CMonFrame> p2 = CMonFrame::Open(&m_doc, pMain);
    ASSERT_TRUE(p1 && p2);
    EXPECT_TRUE(p1->isWindow());
    pMain->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(p1 && p2);
    pMain->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p1.isNull());
    EXPECT_TRUE(p2.isNull());
    EXPECT_TRUE(m_doc.GetViews().empty());
    delete pMain;
}

TEST_F(MonViewTest, NoDocumentOpensNothingAndPaintsNothing)
{
    EXPECT_EQ(CMonFrame::Open(nullptr, nullptr), nullptr);
    CMonView view(nullptr);
    const QImage img = Render(view);
    EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::magenta));
}

// Painting while the refresh thread adds and drops interfaces: each paint
// reads the list and the frames under the list's lock, so it shows either
// no interface or one whole frame that carries every level written so far
// (a new interface starts from the levels) - never a frame half dropped or
// half filled. ASan and ThreadSanitizer runs check the memory side.
TEST_F(MonViewTest, PaintsSafelyWhileTheRefreshAddsAndDropsDevices)
{
    Bus().SetDeviceCount(2);
    UINT nTimer = DmxStartRefresh();
    ASSERT_NE(nTimer, 0u);
    // Each drop waits for the interfaces to be back, so the list changes at
    // every tick of the refresh: found, dropped, found again.
    std::atomic<bool> bStop{false};
    std::thread churn([&] {
        while (!bStop.load()) {
            if (DmxDeviceCount() > 0)
                DmxRequestDrop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto layout = [](const BYTE* pOut) {
        static const BYTE byNone[DRMX_FRAME_SIZE] = {};
        QImage img(CMonView::CX_SCROLL, CMonView::CY_SCROLL, QImage::Format_RGB32);
        QPainter painter(&img);
        CDC dc(&painter);
        CMonView::DrawLayout(&dc, pOut, byNone);
        return img;
    };
    BYTE byLevels[DRMX_FRAME_SIZE] = {};
    const QImage none = layout(byLevels);
    CMonView view(&m_doc);
    int nWithDevice = 0, nWithout = 0;
    // Until both have been painted several times (a bound only for a refresh
    // that never runs).
    for (int i = 0; i < 100000 && (nWithDevice < 5 || nWithout < 5); ++i) {
        const int a = 1 + i % 512;
        const BYTE v = static_cast<BYTE>(1 + i % 255);
        DmxWriteSlot(a, v);
        byLevels[a] = v;
        const QImage img = Render(view);
        if (img == none) {
            ++nWithout;
            continue;
        }
        ++nWithDevice;
        if (img != layout(byLevels)) {
            ADD_FAILURE() << "paint " << i << " shows a frame without the levels written";
            break;
        }
    }
    bStop = true;
    churn.join();
    DmxShutdown(nTimer, {});
    EXPECT_EQ(nTimer, 0u);
    EXPECT_GE(nWithDevice, 5);
    EXPECT_GE(nWithout, 5);
}

// The monitor paints from layers made once; the pixels must be those of
// drawing every text in place, for every value in both colours.
TEST_F(MonViewTest, PaintedLayersGiveThePixelsOfDrawingEveryText)
{
    CLoopbackBus::Frame in{};
    for (int a = 1; a <= 512; ++a)
        in[static_cast<size_t>(a)] = static_cast<std::uint8_t>((a * 37) % 256);
    Attach({in});
    for (int a = 1; a <= 512; ++a)
        DmxWriteSlot(a, static_cast<BYTE>(a % 256));
    BYTE byOut[513];
    BYTE byIn[513];
    ASSERT_TRUE(DmxCopyFrames(0, byOut, byIn));
    QImage expected(CMonView::CX_SCROLL, CMonView::CY_SCROLL, QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        CDC dc(&painter);
        CMonView::DrawLayout(&dc, byOut, byIn);
    }
    CMonView view(&m_doc);
    EXPECT_TRUE(Render(view) == expected);
}

// The window at its own size shows the monitor as drawn text by text, at the
// screen's pixel ratio (run again at ratio 2: no text copied from a 1x
// drawing and blurred); a window smaller than the monitor draws it smaller
// and still shows every value, in its own cell, without scrolling.
TEST_F(MonViewTest, EveryValueIsShownAtItsOwnSizeAndInASmallerWindow)
{
    // Zeros show as empty cells: a pattern that differs between the two rows.
    CLoopbackBus::Frame in{};
    for (int a = 1; a <= 512; ++a)
        in[static_cast<size_t>(a)] = static_cast<std::uint8_t>(a % 3 == 1 ? 0 : 1 + (a * 37) % 255);
    Attach({in});
    for (int a = 1; a <= 512; ++a)
        DmxWriteSlot(a, static_cast<BYTE>(a % 3 == 0 ? 0 : 1 + a % 255));
    BYTE byOut[513];
    BYTE byIn[513];
    ASSERT_TRUE(DmxCopyFrames(0, byOut, byIn));

    std::unique_ptr<CMonFrame> pFrame(CMonFrame::Open(&m_doc, nullptr));
    ASSERT_NE(pFrame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame.get()));
    CMonView* pView = pFrame->GetView();
    // A screen too small for it (the test screen at ratio 2) opened it fitted.
    pFrame->resize(pFrame->size() - pView->maximumViewportSize() + QSize(CMonView::CX_SCROLL, CMonView::CY_SCROLL));
    QApplication::processEvents();
    ASSERT_EQ(pView->GetScale(), 1.0);
    ASSERT_EQ(pView->viewport()->size(), QSize(CMonView::CX_SCROLL, CMonView::CY_SCROLL));
    const qreal dRatio = pView->viewport()->devicePixelRatioF();
    ASSERT_EQ(dRatio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    QImage expected(QSize(CMonView::CX_SCROLL, CMonView::CY_SCROLL) * dRatio, QImage::Format_RGB32);
    expected.setDevicePixelRatio(dRatio);
    {
        QPainter painter(&expected);
        CDC dc(&painter);
        CMonView::DrawLayout(&dc, byOut, byIn);
    }
    EXPECT_TRUE(pView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32) == expected);

    pFrame->resize(1000, 520);
    QApplication::processEvents();
    const qreal s = pView->GetScale();
    ASSERT_LT(s, 0.7);
    EXPECT_FALSE(pView->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(pView->verticalScrollBar()->isVisible());
    const QImage img = pView->viewport()->grab().toImage();
    // The middle of a cell's line of text: ink there when its value is not 0.
    auto inked = [&](const CRect& rc) {
        const qreal d = s * dRatio;  // to the grab's device pixels
        const QRect rcScaled = QRectF((rc.left + 8) * d, (rc.top + 2) * d, 14 * d, 12 * d).toRect();
        for (int y = rcScaled.top(); y <= rcScaled.bottom(); ++y)
            for (int x = rcScaled.left(); x <= rcScaled.right(); ++x)
                if (img.pixelColor(x, y) != QColor(Qt::black))
                    return true;
        return false;
    };
    for (int a = 1; a <= 512; ++a) {
        SCOPED_TRACE(a);
        ASSERT_EQ(inked(CMonView::OutRect(a)), byOut[a] != 0);
        ASSERT_EQ(inked(CMonView::InRect(a)), byIn[a] != 0);
    }
}
