/*
 * Drives the console with the pointer and keyboard through its own handlers and checks knobs,
 * levers, lamps, buttons, name boxes and the output frames. Each test starts from the fixture's
 * freshly built desk, with every fader and lever at 0 and both levers on OFF, so the levels below
 * follow from pointer heights alone.
 */
#include "ConsoleFixture.h"

#include <QKeyEvent>
#include <QTest>

TEST_F(ConsoleFixture, PressOnTheKnobsRightOrBottomEdgeMisses)
{
    CVudFader* f = Fader(1, 1);
    CRect rc;
    f->GetKnobRect(rc);
    // Knob rectangles include their left and top edges and exclude their right and bottom edges; a
    // press on the track outside the knob grabs nothing.
    const struct { int x, y; bool hit; } cases[] = {
        {rc.left, rc.top, true},
        {rc.right - 1, rc.bottom - 1, true},
        {rc.right, rc.top + 2, false},
        {rc.left + 2, rc.bottom, false},
        {f->GetX(), f->GetY() - 40, false},  // on the track away from the knob
    };
    // Each press is released before the next one, so no grab carries over.
    for (const auto& c : cases) {
        C().OnLButtonDown(MK_LBUTTON, c.x, c.y);
        EXPECT_EQ(f->IsGrabbed(), c.hit) << c.x << "," << c.y;
        Release();
        EXPECT_FALSE(f->IsGrabbed());
    }
}

TEST_F(ConsoleFixture, SweepPicksUpKnobsOfTheSameRowOnly)
{
    // Every knob at level 0: row 1 knobs sit on one line, row 2 knobs higher.
    const CPoint start = KnobCentre(Fader(1, 1));
    Press(start);
    ASSERT_TRUE(Fader(1, 1)->IsGrabbed());
    // Over channel 2's knob: grabbed, but not dragged in this move.
    const CPoint over2 = KnobCentre(Fader(1, 2));
    Move(over2);
    EXPECT_TRUE(Fader(1, 2)->IsGrabbed());
    EXPECT_EQ(Fader(1, 2)->GetLevel(), 0);
    // The next move drags both to the pointer's height.
    Move({over2.x + 5, 475});
    EXPECT_EQ(Fader(1, 1)->GetLevel(), 127);
    EXPECT_EQ(Fader(1, 2)->GetLevel(), 127);
    // Crossing a row-2 knob picks up nothing.
    Move(KnobCentre(Fader(2, 3)));
    EXPECT_FALSE(Fader(2, 3)->IsGrabbed());
    EXPECT_EQ(Fader(2, 3)->GetLevel(), 0);
    Release();
    for (CVudFader* f : C().m_aFaders)
        EXPECT_FALSE(f->IsGrabbed());
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(ConsoleFixture, FaderOfARowThatIsNotLiveChangesNoOutput)
{
    Press(KnobCentre(Fader(2, 5)));
    // Row 2's centre is 299, so 72 above it is the top of the track: level 255.
    Move({KnobCentre(Fader(2, 5)).x, 299 - 72});
    Release();
    EXPECT_EQ(Fader(2, 5)->GetLevel(), 255);
    EXPECT_TRUE(m_doc.IsModified());
    // No lever selects row 2, so its channel and DMX slot stay at 0.
    EXPECT_EQ(C().m_aOutChans[5]->GetLevel(), 0);
    EXPECT_EQ(Slot(5), 0);
}

TEST_F(ConsoleFixture, HoldingARowLampShowsValuesUntilRelease)
{
    CRect rc;
    C().m_aLamps[2]->GetRect(rc);  // row 2, left
    m_view.m_rec.ClearInvalidations();
    Press(rc.CenterPoint());
    EXPECT_TRUE(C().m_aRows[2]->IsShowingValues());
    EXPECT_FALSE(C().m_aRows[1]->IsShowingValues());
    // One invalidation per knob of that row and nothing else on the desk.
    EXPECT_EQ(m_view.m_rec.Invalidations().size(), 24u);  // the row's knobs
    Release();
    EXPECT_FALSE(C().m_aRows[2]->IsShowingValues());
}

TEST_F(ConsoleFixture, RowButtonSelectsARowAndTheLeverBringsItUp)
{
    // Row 3 at 200 on every channel, loaded as a show would.
    for (int c = 1; c <= 24; ++c)
        Fader(3, c)->SetLevel(200);
    CRect rc;
    C().m_aButtons[3]->GetRect(rc);  // lever 0, row 3
    Press(rc.CenterPoint());
    Release();
    EXPECT_EQ(C().m_aButtons[3]->GetState(), 1);  // green: selected, lever at 0
    EXPECT_EQ(C().m_aButtons[0]->GetState(), 0);
    EXPECT_EQ(C().m_aRows[3]->GetLeverState(0), 1);
    // A row that is selected while its lever is at 0 sends nothing yet.
    EXPECT_EQ(Slot(1), 0);

    // Raise lever 0 by 125 pixels: level 127.
    const CPoint grab = KnobCentre(Lever(0));
    Press(grab);
    // 125 pixels map to 125 * 255 / 250 = 127.5, truncated to 127.
    Move({grab.x, grab.y - 125});
    Release();
    EXPECT_EQ(Lever(0)->GetLevel(), 127);
    EXPECT_EQ(C().m_aButtons[3]->GetState(), 2);
    EXPECT_EQ(C().m_aRows[3]->GetLeverState(0), 2);
    // 127 * 200 / 255 = 99.6, so every channel of row 3 outputs 99.
    const BYTE want = static_cast<BYTE>(127 * 200 / 255);
    for (int c = 1; c <= 24; ++c)
        EXPECT_EQ(C().m_aOutChans[c]->GetLevel(), want) << c;
    EXPECT_EQ(Slot(1), want);
    EXPECT_EQ(Slot(24), want);
    // Slot 25 stays 0 because only dimmers 1 to 24 are patched by default and the faders cover 24
    // channels.
    EXPECT_EQ(Slot(25), 0);

    // A fader of the live row now drives its channel alone.
    Press(KnobCentre(Fader(3, 7)));
    Move({KnobCentre(Fader(3, 7)).x, 123 - 72});
    Release();
    // Fader 7 at 255, with lever 0 at 127 and lever 1 at 0, gives 127 * 255 / 255 = 127, while
    // channel 8 keeps 99.
    EXPECT_EQ(Slot(7), 127);
    EXPECT_EQ(Slot(8), want);
}

TEST_F(ConsoleFixture, DoubleClickAndF1ToggleTheLink)
{
    const CPoint b = KnobCentre(Lever(1));
    // The double-click toggles the link and also grabs the lever, which takes the mouse capture
    // once.
    C().OnLButtonDblClk(MK_LBUTTON, b.x, b.y);
    EXPECT_TRUE(C().m_pCrossFader->IsLinked());
    EXPECT_TRUE(Lever(1)->IsGrabbed());
    EXPECT_EQ(m_view.m_nCaptures, 1);
    Release();
    C().OnLButtonDblClk(MK_LBUTTON, 5, 5);  // empty desk: nothing
    EXPECT_TRUE(C().m_pCrossFader->IsLinked());
    Release();
    const CPoint a = KnobCentre(Lever(0));
    C().OnLButtonDblClk(MK_LBUTTON, a.x, a.y);
    EXPECT_FALSE(C().m_pCrossFader->IsLinked());
    Release();

    C().OnKeyDown(VK_F1, 1, 0);
    EXPECT_TRUE(C().m_pCrossFader->IsLinked());
    C().OnKeyDown(VK_F1, 1, KF_REPEAT_PREVIOUS);  // held down: no second toggle
    EXPECT_TRUE(C().m_pCrossFader->IsLinked());
    C().OnKeyDown(VK_F1, 1, 0);
    EXPECT_FALSE(C().m_pCrossFader->IsLinked());
    C().OnKeyDown('A', 1, 0);
    EXPECT_FALSE(C().m_pCrossFader->IsLinked());
}

TEST_F(ConsoleFixture, TabWalksTheNameBoxesWithWrap)
{
    C().CreateNameEdits();
    m_view.m_window.show();
    // The window must be shown and active for setFocus to take effect and for focusWidget to
    // report it.
    QApplication::setActiveWindow(&m_view.m_window);
    auto edit = [&](int c) { return C().m_aNameDisps[c - 1]->GetEdit(); };
    edit(24)->setPlainText(QStringLiteral("Cyc"));

    const struct { int from; Qt::Key key; Qt::KeyboardModifiers mods; int to; } cases[] = {
        {24, Qt::Key_Tab, Qt::NoModifier, 1},
        {1, Qt::Key_Backtab, Qt::ShiftModifier, 24},
        {5, Qt::Key_Tab, Qt::NoModifier, 6},
        {5, Qt::Key_Backtab, Qt::ShiftModifier, 4},
    };
    for (const auto& c : cases) {
        edit(c.from)->setFocus();
        QKeyEvent ev(QEvent::KeyPress, c.key, c.mods);
        // PreTranslateMessage returns true for the TAB keys it handles.
        EXPECT_TRUE(C().PreTranslateMessage(edit(c.from), &ev, &m_view));
        EXPECT_EQ(QApplication::focusWidget(), edit(c.to)) << c.from << "->" << c.to;
    }
    edit(1)->setFocus();
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    C().PreTranslateMessage(edit(1), &back, &m_view);
    // Moving into a box with TAB selects all of that box's text.
    EXPECT_EQ(edit(24)->textCursor().selectedText(), QStringLiteral("Cyc"));

    // ESC hands the focus to the view; F1 is retargeted to it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // ESC returns false, yet it still moves the focus to the view.
    EXPECT_FALSE(C().PreTranslateMessage(edit(24), &esc, &m_view));
    EXPECT_EQ(QApplication::focusWidget(), &m_view.m_window);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_TRUE(C().PreTranslateMessage(edit(3), &f1, &m_view));
    // TAB while the view has the focus moves nothing.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    C().PreTranslateMessage(&m_view.m_window, &tab, &m_view);
    EXPECT_EQ(QApplication::focusWidget(), &m_view.m_window);
}

TEST_F(ConsoleFixture, NameEditsAndEditCommandsActOnTheFocusedBoxOnly)
{
    C().CreateNameEdits();
    m_view.m_window.show();
    QApplication::setActiveWindow(&m_view.m_window);
    CMyEdit* e3 = C().m_aNameDisps[2]->GetEdit();
    e3->setPlainText(QStringLiteral("Front"));
    // OnNameEdited copies the box's text into its display's name.
    C().OnNameEdited(e3);
    EXPECT_EQ(C().m_aNameDisps[2]->GetName(), QStringLiteral("Front"));

    // With the view focused the commands do nothing.
    m_view.m_window.setFocus();
    C().OnEditCut(&m_view);
    EXPECT_EQ(e3->toPlainText(), QStringLiteral("Front"));

    e3->setFocus();
    e3->selectAll();
    C().OnEditCut(&m_view);
    EXPECT_EQ(e3->toPlainText(), QString());
    // Undo restores the cut text, and copy then paste carries it into box 4 through the clipboard.
    C().OnEditUndo(&m_view);
    EXPECT_EQ(e3->toPlainText(), QStringLiteral("Front"));
    e3->selectAll();
    C().OnEditCopy(&m_view);
    CMyEdit* e4 = C().m_aNameDisps[3]->GetEdit();
    e4->setFocus();
    C().OnEditPaste(&m_view);
    EXPECT_EQ(e4->toPlainText(), QStringLiteral("Front"));
}
