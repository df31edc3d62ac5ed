// The main window, its menus and keys, the console view's event routing and
// painting, recent files, the command line, drops and the dialogs.
#include "AppFixture.h"

#include "app/CAboutDlg.h"
#include "app/CDeskApplication.h"
#include "app/CDialogUnits.h"
#include "app/CQuickHelpDlg.h"
#include "app/CXdgFileType.h"
#include "desk/CCrossFader.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>

using MainWindow = AppFixture;

namespace {

// Gives one string per visible action: "-" for a separator, otherwise its text, "=" and its
// commandId property. That property is empty for entries without one, such as the recent files
// entry.
QStringList menuTexts(QMenu* pMenu)
{
    QStringList texts;
    for (QAction* pAction : pMenu->actions()) {
        // Hidden actions are left out, so the list is what the operator sees in the opened menu.
        if (!pAction->isVisible())
            continue;
        texts.append(pAction->isSeparator() ? QStringLiteral("-")
                                            : pAction->text() + QLatin1Char('=') +
                                                  pAction->property("commandId").toString());
    }
    return texts;
}

}  // namespace

TEST_F(MainWindow, MenusCarryTheirTextsIdsAndKeys)
{
    ASSERT_TRUE(Start());
    QList<QMenu*> menus;
    for (QAction* pAction : Frame()->menuBar()->actions())
        menus.append(pAction->menu());
    // File, Edit, View, Tools and Help, in that order.
    ASSERT_EQ(menus.size(), 5);
    // The View menu's zoom entries are the view's own (ViewZoomTest).
    EXPECT_EQ(menus[2]->title(), QStringLiteral("表示(&V)"));
    // With View removed, indexes 0 to 3 below are File, Edit, Tools and Help.
    menus.removeAt(2);
    EXPECT_EQ(menus[0]->title(), QStringLiteral("ファイル(&F)"));
    EXPECT_EQ(menuTexts(menus[0]), (QStringList{
                                       QStringLiteral("開く(&O)...=57601"),
                                       QStringLiteral("閉じる=57602"),
                                       QStringLiteral("上書き保存(&S)=57603"),
                                       QStringLiteral("名前を付けて保存(&A)...=57604"),
                                       QStringLiteral("-"),
                                       QStringLiteral("最近使ったファイル="),
                                       QStringLiteral("-"),
                                       QStringLiteral("アプリケーションの終了(&X)=57665"),
                                   }));
    EXPECT_EQ(menus[1]->title(), QStringLiteral("編集(&E)"));
    EXPECT_EQ(menuTexts(menus[1]), (QStringList{
                                       QStringLiteral("元に戻す(&U)=57643"),
                                       QStringLiteral("-"),
                                       QStringLiteral("切り取り(&T)=57635"),
                                       QStringLiteral("コピー(&C)=57634"),
                                       QStringLiteral("貼り付け(&P)=57637"),
                                   }));
    EXPECT_EQ(menus[2]->title(), QStringLiteral("ツール(&T)"));
    EXPECT_EQ(menuTexts(menus[2]), (QStringList{
                                       QStringLiteral("パッチ(&P)...=32772"),
                                       QStringLiteral("モニタ(&M)...=32774"),
                                       QStringLiteral("DMX出力設定(&D)...=32776"),
                                       QStringLiteral("OSC設定(&O)...=32780"),
                                       QStringLiteral("MIDIマッピング(&I)...=32781"),
                                       QStringLiteral("Webリモート(&W)...=32783"),
                                       QStringLiteral("リモート操作を一時停止(&R)=32782"),
                                       QStringLiteral("-"),
                                       QStringLiteral("異常終了したら自動で再起動(&R)="),
                                       QStringLiteral("言語(&L)="),
                                   }));
    // The restart switch is kept for the next start.
    QAction* pKeepRunning = Frame()->GetKeepRunningAction();
    // The entry is a checkable switch that starts unchecked. Each trigger writes its new state to
    // the settings at once, as IsKeepRunningStored shows.
    ASSERT_TRUE(pKeepRunning->isCheckable());
    EXPECT_FALSE(pKeepRunning->isChecked());
    pKeepRunning->trigger();
    EXPECT_TRUE(CKalvoCF4App::IsKeepRunningStored());
    pKeepRunning->trigger();
    EXPECT_FALSE(CKalvoCF4App::IsKeepRunningStored());
    EXPECT_EQ(menus[3]->title(), QStringLiteral("ヘルプ(&H)"));
    EXPECT_EQ(menuTexts(menus[3]), (QStringList{
                                       QStringLiteral("クイックヘルプ(&H)...=32778"),
                                       QStringLiteral("-"),
                                       QStringLiteral("バージョン情報 KalvoCF(&A)...=57664"),
                                   }));
    EXPECT_FALSE(menus[0]->actions()[5]->isEnabled());  // the greyed placeholder

    // Each command's shortcuts are compared as a whole ordered list, so a missing or extra
    // alternative key also fails.
    const struct {
        int nId;
        QList<QKeySequence> keys;
    } keys[] = {
        {57601, {QKeySequence(QStringLiteral("Ctrl+O"))}},
        {57603, {QKeySequence(QStringLiteral("Ctrl+S"))}},
        {57600, {QKeySequence(QStringLiteral("Ctrl+N"))}},
        {57643, {QKeySequence(QStringLiteral("Ctrl+Z")), QKeySequence(QStringLiteral("Alt+Backspace"))}},
        {57635, {QKeySequence(QStringLiteral("Ctrl+X")), QKeySequence(QStringLiteral("Shift+Del"))}},
        {57634, {QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))}},
        {57637, {QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Shift+Ins"))}},
    };
    for (const auto& k : keys) {
        // Asserted first, so a command that does not exist stops the test before the null pointer
        // is used.
        ASSERT_NE(Frame()->GetCommand(k.nId), nullptr) << k.nId;
        EXPECT_EQ(Frame()->GetCommand(k.nId)->shortcuts(), k.keys) << k.nId;
    }
    // Ctrl+N has no menu entry but works from the window.
    EXPECT_TRUE(Frame()->actions().contains(Frame()->GetCommand(57600)));
}

TEST_F(MainWindow, KeysReachTheirCommands)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    CMyEdit* pEdit = Console()->m_aNameDisps[0]->GetEdit();
    pEdit->setFocus();
    QTest::keyClicks(pEdit, QStringLiteral("ab"));
    // Alt+Backspace is undo through the Edit command and the console.
    QTest::keyClick(pEdit, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_NE(pEdit->toPlainText(), QStringLiteral("ab"));

    // A No to the save question discards the name box's edit. After Ctrl+N exactly one question
    // was asked, and the new show is unmodified.
    m_answer = QDialogButtonBox::No;
    QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_arrQuestions.size(), 1);
    EXPECT_FALSE(Doc()->IsModified());

    // The keys the menus show beside their entries, and the entries' access keys.
    int nAsked = 0;
    // Counts the requests for a file to open and returns no name, as if the operator cancelled.
    m_pApp->m_fnGetOpenFileName = [&nAsked] {
        ++nAsked;
        return QString();
    };
    QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(nAsked, 1);
    QMenu* pFile = Frame()->menuBar()->actions()[0]->menu();
    // The File menu is opened for real, so that a plain O reaches it as the access key of 開く(&O),
    // a second way to the same open command.
    pFile->popup(Frame()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFile));
    QTest::keyClick(pFile, Qt::Key_O);
    EXPECT_EQ(nAsked, 2);
}

TEST_F(MainWindow, ViewFitsTheFrameToTheDeskAndRunsOneRefreshTimer)
{
    ASSERT_TRUE(Start());
    QCoreApplication::processEvents();  // scroll bars settle through queued events
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kalvo CF 3段プリセット for DoctorMX - 無題"));
    // After start the frame is sized so that the viewport is exactly the desk, ViewWidth by 664,
    // with no horizontal scroll bar.
    EXPECT_EQ(View()->viewport()->size(), QSize(CKalvoCFView::ViewWidth(), 664));
    EXPECT_FALSE(View()->horizontalScrollBar()->isVisible());
    // The id is nonzero, so the view runs its refresh timer from the start. It is kept to show
    // that New does not start another.
    const UINT nTimer = View()->GetTimerID();
    EXPECT_NE(nTimer, 0u);

    // A smaller frame scrolls; New and Open refit it and keep the same timer.
    Frame()->resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_GT(View()->horizontalScrollBar()->maximum(), 0);
    // Moving the bar moves the view's own scroll position, which reads back as 100.
    View()->horizontalScrollBar()->setValue(100);
    EXPECT_EQ(View()->GetScrollPosition().x, 100);
    // New refits: the viewport is the desk's size again.
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    QCoreApplication::processEvents();
    EXPECT_EQ(View()->viewport()->size(), QSize(CKalvoCFView::ViewWidth(), 664));
    EXPECT_EQ(View()->GetTimerID(), nTimer);
}

TEST_F(MainWindow, AStoredFitOpensAtTheDesksSizeAndKeepsTheFramesSizeAfterwards)
{
    // A stored View/Zoom of kZoomFit is read by the next Start.
    QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"))
        .setValue(QStringLiteral("View/Zoom"), CKalvoCFView::kZoomFit);
    ASSERT_TRUE(Start());
    QCoreApplication::processEvents();
    EXPECT_EQ(View()->GetZoomPercent(), CKalvoCFView::kZoomFit);
    EXPECT_EQ(View()->viewport()->size(), QSize(CKalvoCFView::ViewWidth(), 664));
    // At start the frame is made the desk's size, so fitting it draws at exactly 1.0.
    EXPECT_EQ(View()->GetZoom(), 1.0);

    // A frame made smaller by hand fits the desk into it, and a new show
    // leaves it as the operator made it.
    Frame()->resize(900, 500);
    QCoreApplication::processEvents();
    const QSize szFrame = Frame()->size();
    // The 900 by 500 frame is smaller than the desk, so the fit draws below 1.0 instead of
    // scrolling.
    EXPECT_LT(View()->GetZoom(), 1.0);
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    QCoreApplication::processEvents();
    // Here New leaves the frame at its size, unlike the 100 % case above, where it refits.
    EXPECT_EQ(Frame()->size(), szFrame);
    EXPECT_FALSE(View()->horizontalScrollBar()->isVisible());
}

// The test screen (1920 x 1080) holds the desk at 100 % and 125 %, not at
// 150 % or 200 %: those are greyed, and chosen anyway they fit the desk into
// the screen with the menu saying so and the factor it draws at.
TEST_F(MainWindow, TheViewMenuShowsTheZoomInEffect)
{
    ASSERT_TRUE(Start());
    QCoreApplication::processEvents();
    QMenu* pMenu = Frame()->menuBar()->actions()[2]->menu();
    // Emits the signal a menu sends just before it opens, as opening it would, and only then are
    // the entries read.
    emit pMenu->aboutToShow();
    const QList<QAction*> arrActions = pMenu->actions();
    ASSERT_GE(arrActions.size(), 9);
    // Finds the checkable entry whose data is the given percentage, or null. The fit entry is
    // found the same way through kZoomFit.
    const auto entry = [&](int nPercent) {
        for (QAction* pAction : arrActions)
            if (pAction->isCheckable() && pAction->data().toInt() == nPercent)
                return pAction;
        return static_cast<QAction*>(nullptr);
    };
    QAction* pFit = entry(CKalvoCFView::kZoomFit);
    // Zoom in is found by its position; the text check that follows guards the index.
    QAction* pIn = arrActions[6];
    ASSERT_NE(pFit, nullptr);
    ASSERT_EQ(pIn->text(), QStringLiteral("拡大(&I)"));
    const struct {
        int nPercent;
        bool bHeld;
        const char* text;
    } steps[] = {{100, true, "100%(&1)"},
                 {125, true, "125%(&2)"},
                 {150, false, "150%(&3) (画面に収まりません)"},
                 {200, false, "200%(&4) (画面に収まりません)"}};
    for (const auto& k : steps) {
        // A step is enabled exactly when the view says the screen holds it, and its text gains the
        // note when it does not.
        EXPECT_EQ(View()->ScreenHolds(k.nPercent), k.bHeld) << k.nPercent;
        EXPECT_EQ(entry(k.nPercent)->isEnabled(), k.bHeld) << k.nPercent;
        EXPECT_EQ(entry(k.nPercent)->text(), QString::fromUtf8(k.text));
    }
    EXPECT_TRUE(entry(100)->isChecked());
    EXPECT_EQ(pFit->text(), QStringLiteral("ウィンドウに合わせる(&W)"));

    // Zooming in stops at the largest step the screen holds.
    QTest::keyClick(Frame(), Qt::Key_Plus, Qt::ControlModifier);
    // Ctrl+Plus from 100 % goes one step to 125 %, the largest step the screen holds, after which
    // zoom in is greyed.
    EXPECT_EQ(View()->GetZoomPercent(), 125);
    EXPECT_TRUE(entry(125)->isChecked());
    EXPECT_FALSE(pIn->isEnabled());
    // Stepping in again from code also stays at 125 %, drawing at 1.25.
    View()->ZoomStep(1);
    EXPECT_EQ(View()->GetZoomPercent(), 125);
    EXPECT_EQ(View()->GetZoom(), 1.25);

    // 200 % asked for all the same (a stored choice, a key): the desk is
    // fitted to the screen, and the menu shows the fit with its factor.
    View()->SetZoomPercent(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(View()->GetZoomPercent(), CKalvoCFView::kZoomFit);
    // The drawn factor as a whole percentage. It must lie between the two steps around it, and it
    // appears in the fit entry's text.
    const long nDrawn = std::lround(View()->GetZoom() * 100);
    EXPECT_GT(nDrawn, 125);
    EXPECT_LT(nDrawn, 150);
    EXPECT_TRUE(pFit->isChecked());
    EXPECT_FALSE(entry(200)->isChecked());
    EXPECT_EQ(pFit->text(), QStringLiteral("ウィンドウに合わせる(&W) (いまは %1%)").arg(nDrawn));
    // Zooming out from the fitted factor goes to the step below it.
    View()->ZoomStep(-1);
    EXPECT_EQ(View()->GetZoomPercent(), 125);
    EXPECT_EQ(pFit->text(), QStringLiteral("ウィンドウに合わせる(&W)"));
}

TEST_F(MainWindow, PaintsTheWholeDeskFromOneOffScreenImage)
{
    ASSERT_TRUE(Start());
    QCoreApplication::processEvents();
    // What the viewport shows on screen, to be compared point by point with the off-screen render
    // of the desk.
    const QImage shown = View()->viewport()->grab().toImage();
    const QImage desk = View()->RenderDesk();
    ASSERT_EQ(desk.size(), QSize(CKalvoCFView::ViewWidth(), 664));
    // The desk background at the left edge and the cross-fader panel, each a fixed grey.
    EXPECT_EQ(desk.pixelColor(1, 300), QColor(63, 63, 63));
    EXPECT_EQ(desk.pixelColor(1072, 52), QColor(191, 191, 191));  // cross-fader panel
    // The points are in desk coordinates. On the grabbed image they are scaled by its device pixel
    // ratio, so the check also holds on high-DPI screens.
    for (const QPoint pt : {QPoint(1, 300), QPoint(1072, 52), QPoint(60, 10), QPoint(1115, 500)})
        EXPECT_EQ(shown.pixelColor(pt * shown.devicePixelRatio()), desk.pixelColor(pt)) << pt.x() << "," << pt.y();
    // High-DPI: the image has the screen's pixels, not a scaled-up desk.
    EXPECT_EQ(View()->RenderDesk(2.0).size(), QSize(2 * CKalvoCFView::ViewWidth(), 1328));
}

TEST_F(MainWindow, PointerReleaseReachesTheDeskOnlyAfterAPressInTheView)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    CVudFader* pFader = Console()->m_aFaders[0];
    CRect rc;
    pFader->GetKnobRect(rc);
    // The knob rectangle is in viewport coordinates, but the press goes to the frame's window. So
    // it is mapped into the frame and placed two pixels inside the knob's corner.
    const QPoint ptKnob = View()->viewport()->mapTo(Frame(), QPoint(rc.left + 2, rc.top + 2));
    QWindow* pWindow = Frame()->windowHandle();

    // Press on the knob, drag up, release far outside the window.
    QTest::mousePress(pWindow, Qt::LeftButton, {}, ptKnob);
    EXPECT_TRUE(pFader->IsGrabbed());
    // Moving up 60 pixels raises the level above zero and marks the document modified.
    QTest::mouseMove(pWindow, ptKnob - QPoint(0, 60));
    EXPECT_GT(pFader->GetLevel(), 0);
    EXPECT_TRUE(Doc()->IsModified());
    // The release lands far outside the window and still ends both the fader's grab and the view's
    // capture.
    QTest::mouseRelease(pWindow, Qt::LeftButton, {}, QPoint(3000, 3000));
    EXPECT_FALSE(pFader->IsGrabbed());
    EXPECT_FALSE(View()->HasCapture());

    // A release with no press of ours is not passed on: a grab made by the
    // desk itself stays. (The window system drops such a release before any
    // widget sees it, so it goes straight to the view.)
    pFader->SetGrabbed(true, 0, 0);
    QTest::mouseRelease(View()->viewport(), Qt::LeftButton, {}, QPoint(rc.left + 2, rc.top + 2));
    EXPECT_TRUE(pFader->IsGrabbed());
    // Cleared again so the grab does not outlive the test.
    pFader->SetGrabbed(false, 0, 0);
}

TEST_F(MainWindow, NameBoxKeysPassTheDesksFilter)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    // Name box 23 is the last, so TAB from it wraps to box 0, which selects its whole text on
    // arrival.
    CMyEdit* pLast = Console()->m_aNameDisps[23]->GetEdit();
    CMyEdit* pFirst = Console()->m_aNameDisps[0]->GetEdit();
    pFirst->setPlainText(QStringLiteral("one"));
    pLast->setFocus();
    QTest::keyClick(pLast, Qt::Key_Tab);
    EXPECT_TRUE(pFirst->hasFocus());
    EXPECT_EQ(pFirst->textCursor().selectedText(), QStringLiteral("one"));
    EXPECT_EQ(pLast->toPlainText(), QString());  // the box never got the TAB

    const bool bLinked = Console()->m_pCrossFader->IsLinked();
    // F1 in a name box still reaches the desk and toggles the cross-fader link.
    QTest::keyClick(pFirst, Qt::Key_F1);
    EXPECT_NE(Console()->m_pCrossFader->IsLinked(), bLinked);

    // Esc leaves the name box and gives the focus back to the view.
    QTest::keyClick(pFirst, Qt::Key_Escape);
    EXPECT_FALSE(pFirst->hasFocus());
    EXPECT_TRUE(View()->hasFocus());
    // TAB in the view itself moves nothing.
    QTest::keyClick(View(), Qt::Key_Tab);
    EXPECT_TRUE(View()->hasFocus());
}

TEST_F(MainWindow, RecentFilesKeepTheLastFourAndSurviveARestart)
{
    ASSERT_TRUE(Start());
    // Six shows are saved under new names, r0 to r5. Each Save As adds its file to the recent
    // list, which keeps the newest four.
    for (int i = 0; i < 6; ++i) {
        m_strSaveName = Path(QStringLiteral("r%1.kalvo").arg(i));
        ASSERT_TRUE(m_pApp->OnFileSaveAs());
    }
    m_pApp->AddToRecentFileList(Path(QStringLiteral("r3.kalvo")));  // again: moves to the top
    const QStringList expected = {Path("r3.kalvo"), Path("r5.kalvo"), Path("r4.kalvo"), Path("r2.kalvo")};
    EXPECT_EQ(m_pApp->GetRecentFiles(), expected);
    for (int i = 0; i < 4; ++i) {
        // The entries are commands numbered on from ID_FILE_MRU_FILE1. Each shows its number as an
        // access key before the path.
        QAction* pAction = Frame()->GetCommand(CMainFrame::ID_FILE_MRU_FILE1 + i);
        ASSERT_NE(pAction, nullptr);
        EXPECT_EQ(pAction->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(expected[i]));
    }
    EXPECT_EQ(Frame()->GetCommand(CMainFrame::ID_FILE_MRU_FILE1 + 4), nullptr);

    // A second start within the same test, with no SetUp in between, so the list comes back from
    // the stored settings.
    m_pApp.reset();
    DmxResetRefresh();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pApp->GetRecentFiles(), expected);
    // A recent entry opens the show.
    m_pApp->OnCommand(CMainFrame::ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("r4.kalvo"));
}

TEST_F(MainWindow, CommandLineShowThatCannotBeOpenedEndsTheStart)
{
    // A show named on the command line that does not exist makes InitInstance fail, with one
    // report and no main window.
    EXPECT_FALSE(Start({Path(QStringLiteral("missing.kalvo"))}));
    EXPECT_EQ(m_arrReports.size(), 1);
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(MainWindow, ADroppedShowOpens)
{
    ASSERT_TRUE(Start());
    m_strSaveName = Path(QStringLiteral("d.kalvo"));
    // Level 77 is saved to d.kalvo. Then New and a different level of 1 make sure the drop has to
    // load the saved level back.
    Console()->m_aFaders[4]->SetLevel(77);
    ASSERT_TRUE(m_pApp->OnFileSaveAs());
    m_pApp->OnCommand(CMainFrame::ID_FILE_NEW);
    Console()->m_aFaders[4]->SetLevel(1);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("d.kalvo")))});
    // The frame must accept the drag as it enters before the drop is sent, as a real drag would
    // need.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Frame(), &drop);
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("d.kalvo"));
    EXPECT_EQ(Console()->m_aFaders[4]->GetLevel(), 77);
}

TEST_F(MainWindow, ClosingTheMainWindowEndsTheDeskAndItsToolWindows)
{
    ASSERT_TRUE(Start());
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_PATCH);
    m_pApp->OnCommand(CMainFrame::ID_TOOLS_MONITOR);
    EXPECT_TRUE(View()->IsPatchViewOpen());
    QPointer<QWidget> pPatch = View()->m_pPatchFrame;
    ASSERT_TRUE(pPatch);
    // Opening patch and monitor gives the document at least three views.
    EXPECT_GE(Doc()->GetViews().size(), 3u);
    m_pApp->OnCommand(CMainFrame::ID_APP_EXIT);
    // Objects the exit scheduled for deletion are destroyed here, so the frame's end shows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(!pPatch || !pPatch->isVisible());
    // Ending the desk empties the document's dimmers and leaves no DMX device open.
    EXPECT_TRUE(Doc()->m_arrDimmers.IsEmpty());
    EXPECT_EQ(DmxDeviceCount(), 0);
}

TEST_F(MainWindow, HelpCommandsOpenTheirDialogs)
{
    ASSERT_TRUE(Start());
    m_pApp->OnCommand(CMainFrame::ID_APP_ABOUT);
    m_pApp->OnCommand(CMainFrame::ID_HELP_QUICK);
    // m_fnRunDialog records each dialog's title instead of showing it, in the order the commands
    // ran.
    EXPECT_EQ(m_arrDialogs, (QStringList{QStringLiteral("バージョン情報 KalvoCF"), QStringLiteral("クイックヘルプ")}));
}

TEST(Dialogs, LayoutsFollowTheirDialogUnits)
{
    CAboutDlg about;
    // Dialog units scaled by the dialog's own font. Every size and geometry below is given in
    // those units and converted to pixels.
    const CDialogUnits du(about.font());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報 KalvoCF"));
    EXPECT_EQ(about.size(), du.ToPixels(170, 62));
    EXPECT_EQ(about.GetOkButton()->geometry(), du.ToPixels(113, 41, 50, 14));
    EXPECT_TRUE(about.GetOkButton()->isDefault());
    QStringList texts;
    for (QLabel* pLabel : about.findChildren<QLabel*>())
        texts.append(pLabel->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Kalvo [CF] for DoctorMX, Version 0.9")));

    CQuickHelpDlg help;
    const CDialogUnits du2(help.font());
    // The quick help uses an 8-point font, and its dialog units follow that font.
    EXPECT_EQ(help.font().pointSize(), 8);
    EXPECT_EQ(help.size(), du2.ToPixels(226, 326));
    EXPECT_EQ(help.GetCloseButton()->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(help.GetCloseButton()->geometry(), du2.ToPixels(161, 303, 50, 14));
    const QList<QLabel*> notes = help.GetNotes();
    ASSERT_EQ(notes.size(), 6);
    // First light in three steps, on top.
    EXPECT_EQ(notes[0]->text(), QStringLiteral("[はじめての明かり（3 ステップ）]\n1. ある段（1・2・3）のフェーダーを上げる\n"
                                               "2. レバー A の段ボタンでその段を選ぶ\n3. レバー A を上げる（レバー B なら下げる）"));
    EXPECT_EQ(notes[0]->geometry(), du2.ToPixels(23, 10, 176, 36));
    EXPECT_TRUE(notes[1]->text().startsWith(QStringLiteral("[チャンネルフェーダー]\n")));
    EXPECT_EQ(notes[2]->text(), QStringLiteral("[クロスフェーダー]\nダブルクリックまたは[F1]キーで連動／非連動切換"));
    EXPECT_TRUE(notes[3]->text().startsWith(QStringLiteral("[保存・読み込み]\n")));
    // The level displays' "--" and "FF", and the lamps pressed and held.
    EXPECT_EQ(notes[4]->geometry(), du2.ToPixels(23, 115, 176, 58));
    EXPECT_TRUE(notes[4]->text().contains(QStringLiteral("「--」は 0、「FF」は全開（100%）")));
    EXPECT_TRUE(notes[4]->text().contains(QStringLiteral("を押している間")));
    EXPECT_TRUE(notes[5]->text().contains(QStringLiteral("[Space] GO")));
    EXPECT_TRUE(notes[5]->text().contains(QStringLiteral("[B] 暗転")));
    // No note is cut off: each holds its wrapped text.
    for (QLabel* pNote : notes)
        EXPECT_GE(pNote->height(), pNote->heightForWidth(pNote->width())) << pNote->text().toStdString();
}

TEST(Dialogs, CloseWithTheButtonEnterOrEsc)
{
    // A click on the button, Return taking the default button, and Esc. Each must hide both
    // dialogs.
    const std::function<void(QDialog&, QPushButton*)> ways[] = {
        [](QDialog&, QPushButton* pButton) { QTest::mouseClick(pButton, Qt::LeftButton); },
        [](QDialog& dlg, QPushButton*) { QTest::keyClick(&dlg, Qt::Key_Return); },
        [](QDialog& dlg, QPushButton*) { QTest::keyClick(&dlg, Qt::Key_Escape); },
    };
    // Fresh dialogs for each way, so one way's close cannot carry over to the next.
    for (const auto& way : ways) {
        CAboutDlg about;
        about.show();
        way(about, about.GetOkButton());
        EXPECT_FALSE(about.isVisible());
        CQuickHelpDlg help;
        help.show();
        way(help, help.GetCloseButton());
        EXPECT_FALSE(help.isVisible());
    }
}

TEST(XdgFileType, RegistersOnceAndStaysQuietWhenItCannot)
{
    QTemporaryDir home;
    const QString strShare = home.path() + "/share";
    // The program path contains a space, which the desktop entry's Exec line must quote.
    ASSERT_TRUE(CXdgFileType::Register(QStringLiteral("/opt/kalvo cf/kalvo-cf"), strShare, QStringList()));
    const QString strDesktop = home.path() + "/share/applications/kalvo-cf-user.desktop";
    const QString strMime = home.path() + "/share/mime/packages/kalvo-cf.xml";
    QFile desktop(strDesktop);
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/kalvo cf/kalvo-cf\" %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=application/x-kalvocf-document;")));
    EXPECT_TRUE(QFile::exists(strMime));
    const QDateTime written = QFileInfo(strDesktop).lastModified();
    // A pause before registering again, so a rewritten file would carry a later modification time.
    QTest::qWait(20);
    EXPECT_TRUE(CXdgFileType::Register(QStringLiteral("/opt/kalvo cf/kalvo-cf"), strShare, QStringList()));
    EXPECT_EQ(QFileInfo(strDesktop).lastModified(), written);  // unchanged: not rewritten

    // A data folder that cannot exist (under a plain file): false, no noise.
    QFile blocker(home.path() + "/file");
    // A plain file named file makes home/file/share impossible to create as a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(CXdgFileType::Register(QStringLiteral("/usr/bin/kalvo-cf"), home.path() + "/file/share", QStringList()));
}

TEST(DeskFailures, AreReportedAndTheProgramGoesOn)
{
    QStringList reports;
    // While s_fnReport is set, reports go to this list instead of a message box.
    CDeskApplication::s_fnReport = [&reports](const QString& s) { reports.append(s); };
    // A list index outside its list, thrown by a desk operation in an event.
    EXPECT_FALSE(CDeskApplication::Guard([]() -> bool {
        CArray<int> list;
        return list[3] == 0;
    }));
    EXPECT_FALSE(CDeskApplication::Guard([]() -> bool { AfxThrowArchiveException(CArchiveException::endOfFile); }));
    // A desk operation that succeeds passes its true through, with no report.
    EXPECT_TRUE(CDeskApplication::Guard([] { return true; }));
    EXPECT_EQ(reports, (QStringList{QStringLiteral("無効な引数が指定されました。"),
                                    QStringLiteral("ファイルの終わりを越えて読み込もうとしました。")}));
    // Anything else is not a desk failure and is not swallowed.
    EXPECT_THROW(CDeskApplication::Guard([]() -> bool { throw std::logic_error("x"); }), std::logic_error);
    // Cleared, so the next Guard reports without this hook.
    CDeskApplication::s_fnReport = nullptr;

    // Off screen no message box waits for an answer no one can give: a box
    // still open a moment later is closed and counted.
    int nBoxes = 0;
    // After 500 ms, any modal box still open is closed and counted. The 600 ms wait below lets
    // this timer run.
    QTimer::singleShot(500, [&nBoxes] {
        if (QWidget* pBox = QApplication::activeModalWidget()) {
            ++nBoxes;
            pBox->close();
        }
    });
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // The offscreen platform counts as a screen that no one sees.
    EXPECT_FALSE(CDeskApplication::ScreenIsSeen());
    EXPECT_FALSE(CDeskApplication::Guard([]() -> bool { AfxThrowArchiveException(CArchiveException::endOfFile); }));
    QTest::qWait(600);
    EXPECT_EQ(nBoxes, 0);
}
