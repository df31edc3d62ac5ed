// The patch window on the offscreen platform, typed into with QTest, on a
// show with a console host and one loopback interface: what each keystroke
// does to the patch, the channel lists, the modified flag and the wire.
#include "output/OutputFixture.h"

#include "console/CVudConsole.h"
#include "desk/CMyEdit.h"
#include "windows/CPatchFrame.h"
#include "windows/CPatchView.h"
#include "output/Repatch.h"
#include "platform/CDC.h"
#include "show/CConsoleHost.h"
#include "show/CKalvoCFDoc.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <climits>
#include <memory>
#include <vector>

namespace {
// The console view as the patch window sees it: a view of the show that
// hands out its console.
class CFakeConsoleView : public CObject, public CConsoleHost
{
public:
    CFakeConsoleView()
    {
        for (int n = 0; n <= 24; ++n)
            m_console.m_aOutChans.Add(new COutChan);
    }
    CVudConsole* GetConsole() const override { return const_cast<CVudConsole*>(&m_console); }
    CArray<COutChan*>& Chans() { return m_console.m_aOutChans; }

private:
    CVudConsole m_console;  // deletes its channels
};

BYTE LevelOf(int n) { return static_cast<BYTE>(10 * n); }
}  // namespace

class PatchViewTest : public OutputFixture
{
protected:
    void SetUp() override
    {
        OutputFixture::SetUp();
        m_pDoc = std::make_unique<CKalvoCFDoc>();
        m_pHost = std::make_unique<CFakeConsoleView>();
        // The fresh desk: dimmer n on channel n for 1..24, channel n at 10n.
        for (int d = 0; d <= 512; ++d)
            m_pDoc->m_arrDimmers.Add(new CDimmer);
        for (int n = 1; n <= 24; ++n) {
            m_pDoc->m_arrDimmers[n]->SetChannel(n);
            m_pHost->Chans()[n]->AddPatch(n);
        }
        m_pDoc->AddView(m_pHost.get());
        Bus().SetDeviceCount(1);
        Tick();
        for (int n = 1; n <= 24; ++n)
            m_pHost->Chans()[n]->SetLevel(LevelOf(n));
        m_pFrame = CPatchFrame::Open(m_pDoc.get(), nullptr);
        ASSERT_NE(m_pFrame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
        m_pView = m_pFrame->GetView();
    }
    void TearDown() override
    {
        delete m_pFrame.data();
        for (CDimmer* p : m_pDoc->m_arrDimmers)
            delete p;
        m_pHost.reset();
        m_pDoc.reset();
        OutputFixture::TearDown();
    }

    CMyEdit* Box(int d) { return m_pView->m_arrEdit[d - 1]; }
    void Focus(int d)
    {
        m_pFrame->activateWindow();
        Box(d)->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(Box(d)->hasFocus());
    }
    // Channels whose lists hold d, as "n,n".
    std::string ListsHolding(int d)
    {
        std::string s;
        for (int n = 0; n <= 24; ++n) {
            if (m_pHost->Chans()[n]->m_arrPatch.Find(d) < 0)
                continue;
            if (!s.empty())
                s += ',';
            s += std::to_string(n);
        }
        return s;
    }
    // The slot of d as it went out on the wire in the next transfer.
    int Wire(int d)
    {
        Tick();
        return Bus().LastOutput(0)[static_cast<size_t>(d)];
    }

    std::unique_ptr<CKalvoCFDoc> m_pDoc;
    std::unique_ptr<CFakeConsoleView> m_pHost;
    QPointer<CPatchFrame> m_pFrame;
    CPatchView* m_pView = nullptr;
};

TEST_F(PatchViewTest, BoxesArePlacedNumberedAndFilledFromThePatch)
{
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("パッチ - 無題"));
    ASSERT_EQ(m_pView->m_arrEdit.GetSize(), 512);
    struct Place
    {
        int d;
        QRect rc;
    };
    for (const Place& p : {Place{1, QRect(40, 32, 30, 22)}, Place{25, QRect(40, 560, 30, 22)},
                           Place{26, QRect(109, 32, 30, 22)}, Place{226, QRect(665, 32, 30, 22)},
                           Place{512, QRect(1428, 274, 30, 22)}}) {
        SCOPED_TRACE(p.d);
        EXPECT_EQ(Box(p.d)->geometry(), p.rc);
        EXPECT_EQ(Box(p.d)->GetDlgCtrlID(), 2001 + p.d);
        EXPECT_EQ(Box(p.d)->m_nNumber, p.d);
        EXPECT_TRUE(Box(p.d)->isVisible());
        EXPECT_EQ(Box(p.d)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }
    EXPECT_EQ(Box(1)->GetWindowText(), QStringLiteral("1"));
    EXPECT_EQ(Box(24)->GetWindowText(), QStringLiteral("24"));
    EXPECT_EQ(Box(25)->GetWindowText(), QString());
    EXPECT_EQ(Box(512)->GetWindowText(), QString());
    // Filling changed nothing.
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_EQ(m_pHost->Chans()[1]->m_arrPatch.GetSize(), 1);
    EXPECT_EQ(m_pHost->Chans()[0]->m_arrPatch.GetSize(), 0);
}

TEST_F(PatchViewTest, LabelsArePaintedAtTheTopOfTheirCells)
{
    QImage img(1470, 590, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    {
        QPainter painter(&img);
        CDC dc(&painter);
        m_pView->OnDraw(&dc);
    }
    auto expected = [](const QString& text, UINT nFormat) {
        QImage cell(30, 22, QImage::Format_RGB32);
        cell.fill(Qt::black);
        QPainter painter(&cell);
        CDC dc(&painter);
        CFont font;
        font.CreatePointFont(120, QString());
        CFont* pOld = dc.SelectObject(&font);
        dc.SetBkColor(RGB(0, 0, 0));
        dc.SetTextColor(RGB(191, 191, 191));
        dc.DrawText(text, CRect(0, 0, 30, 22), nFormat);
        dc.SelectObject(pOld);
        return cell;
    };
    EXPECT_EQ(img.copy(1398, 10, 30, 22), expected(QStringLiteral("DIM"), DT_CENTER));  // column 20
    EXPECT_EQ(img.copy(1428, 10, 30, 22), expected(QStringLiteral("CH"), DT_CENTER));
    EXPECT_EQ(img.copy(CPatchView::NumberRect(512).ToQRect()), expected(QStringLiteral("512"), DT_RIGHT));
    EXPECT_EQ(img.copy(79, 32, 30, 22), expected(QStringLiteral("26"), DT_RIGHT));
    EXPECT_EQ(img.pixelColor(1469, 589), QColor(Qt::black));
}

// At its own size the window shows the patch exactly as drawn unscaled: the
// labels of OnDraw and the boxes at their places.
TEST_F(PatchViewTest, AtItsOwnSizeTheWindowShowsThePatchUnscaled)
{
    QWidget* pViewport = m_pView->viewport();
    ASSERT_EQ(m_pView->GetScale(), 1.0);
    ASSERT_EQ(pViewport->size(), QSize(CPatchView::CX_SCROLL, CPatchView::CY_SCROLL));
    QImage expected(pViewport->size(), QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        CDC dc(&painter);
        m_pView->OnDraw(&dc);
        for (int d = 1; d <= 512; ++d)
            painter.drawPixmap(CPatchView::EditRect(d).left, CPatchView::EditRect(d).top, Box(d)->grab());
    }
    EXPECT_TRUE(pViewport->grab().toImage().convertToFormat(QImage::Format_RGB32) == expected);
}

// A window smaller than the patch draws it smaller, boxes and all, so every
// box is seen without scrolling; Tab and Enter still step through all 512 and
// a typed number still patches the dimmer of its box. Below half size the
// window scrolls instead, and at full size again it is as it was.
TEST_F(PatchViewTest, ASmallerWindowDrawsThePatchSmallerAndSteppingStillReachesEveryBox)
{
    QWidget* pViewport = m_pView->viewport();
    auto placeInView = [&](int d) { return QRect(Box(d)->mapTo(pViewport, QPoint(0, 0)), Box(d)->size()); };
    m_pFrame->resize(1000, 480);
    QApplication::processEvents();
    const qreal dScale = m_pView->GetScale();
    ASSERT_LT(dScale, 0.7);
    ASSERT_GT(dScale, 0.6);
    EXPECT_FALSE(m_pView->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(m_pView->verticalScrollBar()->isVisible());
    EXPECT_LT(QFontInfo(Box(1)->font()).pixelSize(), QFontInfo(QApplication::font(Box(1))).pixelSize());
    // The label of the last dimmer is painted where its box now is, to its left.
    const QImage img = pViewport->grab().toImage();
    const QRect rcLabel(placeInView(512).left() - placeInView(512).width(), placeInView(512).top(),
                        placeInView(512).width(), placeInView(512).height());
    bool bInk = false;
    for (int y = rcLabel.top(); y <= rcLabel.bottom(); ++y)
        for (int x = rcLabel.left(); x <= rcLabel.right(); ++x)
            bInk = bInk || img.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_TRUE(bInk);

    Focus(1);
    for (int d = 2; d <= 513; ++d) {
        const int nNext = d > 512 ? 1 : d;
        QTest::keyClick(QApplication::focusWidget(), d % 2 ? Qt::Key_Tab : Qt::Key_Return);
        ASSERT_TRUE(Box(nNext)->hasFocus()) << nNext;
        ASSERT_TRUE(pViewport->rect().contains(placeInView(nNext))) << nNext;
    }
    QTest::keyClick(Box(1), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(Box(512)->hasFocus());
    QTest::keyClicks(Box(512), QStringLiteral("7"));
    EXPECT_EQ(m_pDoc->m_arrDimmers[512]->GetChannel(), 7);
    EXPECT_EQ(Wire(512), LevelOf(7));

    // Too small even at half size: scroll bars, and stepping scrolls to the box.
    m_pFrame->resize(400, 250);
    QApplication::processEvents();
    EXPECT_EQ(m_pView->GetScale(), 0.5);
    EXPECT_TRUE(m_pView->horizontalScrollBar()->isVisible());
    Focus(511);
    QTest::keyClick(Box(511), Qt::Key_Tab);
    ASSERT_TRUE(Box(512)->hasFocus());
    EXPECT_TRUE(pViewport->rect().contains(placeInView(512)));

    m_pFrame->resize(1600, 800);
    QApplication::processEvents();
    EXPECT_EQ(m_pView->GetScale(), 1.0);
    EXPECT_EQ(Box(512)->geometry(), QRect(1428, 274, 30, 22));
    EXPECT_EQ(Box(512)->font(), QApplication::font(Box(512)));
}

// Typing into one box, key by key. After each key: the dimmer's channel, the
// lists that hold it, and its slot on the wire. Channel n's level is 10n.
TEST_F(PatchViewTest, TypingRepatchesAtEveryKey)
{
    struct Step
    {
        const char* keys;  // typed at the end of the box's text; "\b" is Backspace
        int channel;
        const char* lists;
        int wire;
    };
    struct Case
    {
        const char* name;
        int d;
        bool clear;  // select the box's text first, so the first key replaces it
        std::vector<Step> steps;
        const char* textAfterLeaving;
        bool modified;
    };
    const Case cases[] = {
        {"1 then 2 into an empty box: channel 1, then 12 and out of 1's list",
         30, false, {{"1", 1, "1", 10}, {"2", 12, "12", 120}}, "12", true},
        {"4 behind 3: 34 is no channel, the dimmer leaves 3 and its slot goes to 0",
         3, false, {{"4", 34, "", 0}}, "34", true},
        {"clearing a box: channel 0, slot 0",
         5, false, {{"\b", 0, "0", 0}}, "", true},
        {"007: still channel 0 after the zeros, 7 after the 7; shown as 7 on leaving",
         40, false, {{"0", 0, "", 0}, {"0", 0, "", 0}, {"7", 7, "7", 70}}, "7", true},
        {"a 5 behind a space", 41, false, {{" ", 0, "", 0}, {"5", 5, "5", 50}}, "5", true},
        {"-3 is stored and patches nothing; the text stays",
         6, true, {{"-", 0, "0", 0}, {"3", -3, "", 0}}, "-3", true},
        {"digits beyond 32 bits saturate",
         42, false, {{"99999999999", INT_MAX, "", 0}}, "2147483647", true},
        {"the same number retyped changes nothing", 8, true, {{"8", 8, "8", 80}}, "8", false},
        {"text that is no number reads as 0", 9, true, {{"x", 0, "0", 0}}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Focus(c.d);
        Box(c.d)->moveCursor(QTextCursor::End);
        if (c.clear)
            Box(c.d)->selectAll();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.keys);
            if (std::string(s.keys) == "\b")
                QTest::keyClick(Box(c.d), Qt::Key_Backspace);
            else
                QTest::keyClicks(Box(c.d), QString::fromUtf8(s.keys));
            EXPECT_EQ(m_pDoc->m_arrDimmers[c.d]->GetChannel(), s.channel);
            EXPECT_EQ(ListsHolding(c.d), s.lists);
            EXPECT_EQ(Wire(c.d), s.wire);
        }
        Focus(c.d == 512 ? 1 : c.d + 1);  // leave the box
        EXPECT_EQ(Box(c.d)->GetWindowText(), QString::fromUtf8(c.textAfterLeaving));
        EXPECT_EQ(m_pDoc->IsModified(), c.modified);
        // Every other dimmer is as it was.
        EXPECT_EQ(m_pDoc->m_arrDimmers[1]->GetChannel(), 1);
        EXPECT_EQ(ListsHolding(1), "1");
    }
}

// A box is 30 pixels wide: a number longer than that wraps inside it, and a
// box the operator has left shows the number's first digits, not its last.
TEST_F(PatchViewTest, ALeftBoxShowsTheStartOfALongNumber)
{
    Focus(42);
    QTest::keyClicks(Box(42), QStringLiteral("2147483647"));
    Focus(43);
    CMyEdit* box = Box(42);
    const QTextLayout* layout = box->document()->firstBlock().layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_GE(layout->lineCount(), 2);  // more digits than fit on one line
    const int firstLine = layout->lineAt(0).textLength();
    const int shown = box->cursorForPosition(QPoint(box->viewport()->width() / 2, 2)).position();
    EXPECT_LT(shown, firstLine) << "the box shows the digits from " << shown;
}

TEST_F(PatchViewTest, RepatchReachesEveryConsoleOfTheShow)
{
    CFakeConsoleView second;
    m_pDoc->AddView(&second);
    second.Chans()[9]->SetLevel(200);
    Focus(100);
    QTest::keyClicks(Box(100), QStringLiteral("9"));
    EXPECT_EQ(m_pDoc->m_arrDimmers[100]->GetChannel(), 9);
    EXPECT_EQ(ListsHolding(100), "9");
    EXPECT_EQ(second.Chans()[9]->m_arrPatch.Find(100), 0);
    m_pDoc->RemoveView(&second);
}

TEST_F(PatchViewTest, TabEnterAndShiftTabStepWithWrapAndSelect)
{
    struct Case
    {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    };
    const Case cases[] = {
        {1, Qt::Key_Tab, Qt::NoModifier, 2},           {512, Qt::Key_Tab, Qt::NoModifier, 1},
        {1, Qt::Key_Backtab, Qt::ShiftModifier, 512},  {10, Qt::Key_Backtab, Qt::ShiftModifier, 9},
        {511, Qt::Key_Return, Qt::NoModifier, 512},    {512, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {3, Qt::Key_Return, Qt::ShiftModifier, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Focus(c.from);
        const QString strFrom = Box(c.from)->GetWindowText();
        QTest::keyClick(Box(c.from), c.key, c.mods);
        EXPECT_TRUE(Box(c.to)->hasFocus());
        EXPECT_EQ(Box(c.to)->textCursor().selectedText(), Box(c.to)->GetWindowText());
        // The key itself reached no box.
        EXPECT_EQ(Box(c.from)->GetWindowText(), strFrom);
    }
    EXPECT_EQ(Box(2)->textCursor().selectedText(), QStringLiteral("2"));
    EXPECT_FALSE(m_pDoc->IsModified());

    // With the focus on the view itself the key is taken and does nothing.
    m_pView->setFocus();
    QApplication::processEvents();
    QTest::keyClick(m_pView, Qt::Key_Tab);
    EXPECT_TRUE(m_pView->hasFocus());
}

TEST_F(PatchViewTest, OneWindowPerShowBroughtForwardAndReopenedAfterClose)
{
    m_pFrame->showMinimized();
    QApplication::processEvents();
    CPatchFrame* pAgain = CPatchFrame::Open(m_pDoc.get(), nullptr);
    EXPECT_EQ(pAgain, m_pFrame.data());
    EXPECT_FALSE(m_pFrame->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(CPatchView::FindOpen(m_pDoc.get()), m_pView);

    m_pFrame->GetCloseAction()->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_pFrame.isNull());
    EXPECT_EQ(CPatchView::FindOpen(m_pDoc.get()), nullptr);
    EXPECT_EQ(m_pDoc->GetViews().size(), 1u);  // the console view only

    m_pFrame = CPatchFrame::Open(m_pDoc.get(), nullptr);
    ASSERT_FALSE(m_pFrame.isNull());
    EXPECT_NE(m_pFrame->GetView(), m_pView);
    EXPECT_EQ(m_pFrame->GetView()->m_arrEdit[0]->GetWindowText(), QStringLiteral("1"));
}

TEST_F(PatchViewTest, ClosesWithTheMainWindow)
{
    auto* pMain = new QMainWindow;
    pMain->show();
    delete m_pFrame.data();
    m_pFrame = CPatchFrame::Open(m_pDoc.get(), pMain);
    ASSERT_FALSE(m_pFrame.isNull());
    m_pDoc->SetTitle(QStringLiteral("a.kalvo"));
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("パッチ - a.kalvo"));
    pMain->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_pFrame.isNull());
    delete pMain;
}

// A load replaces the patch under an open window: the boxes follow it. A
// load normally renames the show or clears its modified flag; reading the
// same unmodified show again does neither, and the window catches up by
// itself shortly after.
TEST_F(PatchViewTest, BoxesFollowAShowThatIsOpened)
{
    auto load = [this](std::initializer_list<std::pair<int, int>> patch) {
        for (auto [d, n] : patch)
            RepatchDimmer(m_pDoc->m_arrDimmers[d], d, n, m_pHost->Chans(), ERepatchOrder::RemoveFirst);
    };
    Focus(200);
    QTest::keyClicks(Box(200), QStringLiteral("007"));  // being typed: reads as the patch in force
    m_pDoc->SetModifiedFlag(true);

    load({{1, 0}, {2, 30}, {300, 4}});
    m_pDoc->SetPathName(QStringLiteral("/shows/b.kalvo"));
    m_pDoc->SetModifiedFlag(false);
    EXPECT_EQ(Box(1)->GetWindowText(), QString());
    EXPECT_EQ(Box(2)->GetWindowText(), QStringLiteral("30"));
    EXPECT_EQ(Box(300)->GetWindowText(), QStringLiteral("4"));
    EXPECT_EQ(Box(200)->GetWindowText(), QStringLiteral("007"));
    EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("パッチ - b.kalvo"));
    // Refilling is no edit.
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_EQ(ListsHolding(300), "4");

    load({{300, 0}, {200, 11}});
    QTRY_COMPARE(Box(300)->GetWindowText(), QString());
    EXPECT_EQ(Box(200)->GetWindowText(), QStringLiteral("11"));
    EXPECT_FALSE(m_pDoc->IsModified());
}

// Once the console is gone its dimmer records are too, and the show's table
// is empty: a box that still changes touches nothing.
TEST_F(PatchViewTest, EditsAfterTheConsoleIsGoneAreIgnored)
{
    std::vector<CDimmer*> records(m_pDoc->m_arrDimmers.begin(), m_pDoc->m_arrDimmers.end());
    m_pDoc->m_arrDimmers.RemoveAll();
    m_pDoc->RemoveView(m_pHost.get());
    Box(1)->SetWindowText(QStringLiteral("5"));
    m_pView->RefillFromDocument();
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_EQ(records[1]->GetChannel(), 1);
    for (CDimmer* p : records)
        m_pDoc->m_arrDimmers.Add(p);
    m_pDoc->AddView(m_pHost.get());
}
