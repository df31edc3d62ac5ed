// The monitor window on a real X server, whose screen holds it whole.
#include "app/AppFixture.h"
#include "windows/CMonFrame.h"
#include "windows/CMonView.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

using MonitorWindow = AppFixture;

// It opens at its full size: every address visible, no scroll bar.
TEST_F(MonitorWindow, OpensWholeWithoutScrollBars)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(Start());
    CMonFrame* pFrame = CMonFrame::Open(Doc(), Frame());
    ASSERT_NE(pFrame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame));
    QTest::qWait(200);
    CMonView* pView = pFrame->GetView();
    EXPECT_FALSE(pView->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(pView->verticalScrollBar()->isVisible());
    EXPECT_EQ(pView->viewport()->size(), QSize(CMonView::CX_SCROLL, CMonView::CY_SCROLL));
    pFrame->close();
}
