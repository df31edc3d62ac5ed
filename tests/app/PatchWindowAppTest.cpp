// The patch and monitor windows in the real program: opened by the Tools
// commands, typed into, and kept in step with a show that is opened while
// the patch window is open.
#include "AppFixture.h"

#include "windows/CMonFrame.h"
#include "windows/CPatchFrame.h"
#include "windows/CPatchView.h"

#include <QPointer>
#include <QTest>

using PatchWindowApp = AppFixture;

namespace {
CPatchView* PatchViewOf(CKalvoCFDoc* pDoc) { return CPatchView::FindOpen(pDoc); }
}  // namespace

TEST_F(PatchWindowApp, PatchCommandOpensOneWindowMonitorCommandOpensAnother)
{
    ASSERT_TRUE(Start());
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_PATCH);
    QPointer<QWidget> pPatch = View()->m_pPatchFrame;
    ASSERT_TRUE(pPatch);
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_PATCH);
    EXPECT_EQ(View()->m_pPatchFrame, pPatch.data());
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_MONITOR);
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_MONITOR);
    int nPatch = 0;
    int nMonitor = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        nPatch += qobject_cast<CPatchFrame*>(w) != nullptr;
        nMonitor += qobject_cast<CMonFrame*>(w) != nullptr;
    }
    EXPECT_EQ(nPatch, 1);
    EXPECT_EQ(nMonitor, 2);
    EXPECT_EQ(pPatch->windowTitle(), QStringLiteral("パッチ - 無題"));
}

TEST_F(PatchWindowApp, TypedPatchReachesTheDeskAndTheBoxesFollowAnOpenedShow)
{
    ASSERT_TRUE(Start());
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_PATCH);
    CPatchView* pView = PatchViewOf(Doc());
    ASSERT_NE(pView, nullptr);
    CMyEdit* pBox30 = pView->m_arrEdit[29];
    pView->window()->activateWindow();
    pBox30->setFocus();
    QTest::keyClicks(pBox30, QStringLiteral("5"));
    EXPECT_EQ(Doc()->m_arrDimmers[30]->GetChannel(), 5);
    EXPECT_EQ(Console()->m_aOutChans[5]->m_arrPatch.Find(30), 1);  // after dimmer 5
    EXPECT_TRUE(Doc()->IsModified());

    // Saved with dimmer 30 on channel 5, then moved to 7 in the window.
    m_strSaveName = Path(QStringLiteral("p30"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_SAVE);
    ASSERT_EQ(Doc()->GetTitle(), QStringLiteral("p30.kalvo"));
    pBox30->selectAll();
    QTest::keyClicks(pBox30, QStringLiteral("7"));
    EXPECT_EQ(Doc()->m_arrDimmers[30]->GetChannel(), 7);

    // Opening the same show again brings 5 back, in the box too.
    m_answer = QDialogButtonBox::No;  // discard the change
    m_strOpenName = Path(QStringLiteral("p30.kalvo"));
    m_pApp->OnCommand(CMainFrame::ID_FILE_OPEN);
    ASSERT_EQ(Doc()->m_arrDimmers[30]->GetChannel(), 5);
    EXPECT_EQ(pBox30->GetWindowText(), QStringLiteral("5"));
    EXPECT_EQ(Console()->m_aOutChans[7]->m_arrPatch.Find(30), -1);
    EXPECT_FALSE(Doc()->IsModified());
}
