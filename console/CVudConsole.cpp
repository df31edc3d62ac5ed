/*
 * Builds and runs the desk: three rows plus an OFF row with their lamps, 24 channel strips with
 * three faders each, a cross-fader with two levers and their row buttons, the output and input
 * channels, and the show's dimmer records. Mouse and touch input both go through Press, Drag and
 * Release, keyed by a hand number that owns the faders, levers and value displays it took. Every
 * change of the playing state goes through SetFader, MoveLevers, MoveLever, SelectRow, SetLinked
 * or LoadFaderLevels, which move the knobs, remix the strips and then tell the observers.
 * UpdateChannels, Drag and Release index both levers directly, so Build has to run before any of
 * them.
 */
#include "console/CVudConsole.h"

#include "console/CConsoleView.h"
#include "console/CDeskObserver.h"
#include "console/CMasterLayout.h"
#include "desk/CChanLvDisp.h"
#include "desk/CChanModule.h"
#include "desk/CChanNameDisp.h"
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CMyEdit.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "output/CDimmer.h"
#include "output/CDmxWriteBatch.h"
#include "output/CInChan.h"
#include "output/COutChan.h"
#include "platform/CDC.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {
// Deletes each object the array points to, then empties the array so it keeps no pointer to freed
// memory.
template <class T>
void deleteAll(CArray<T*>& list)
{
    for (T* p : list)
        delete p;
    list.RemoveAll();
}

// Tests the point against the knob rectangle exactly as GetKnobRect reports it; x and y are passed
// through with no scroll offset added.
bool knobContains(CFader* pFader, int x, int y)
{
    CRect rc;
    return pFader->GetKnobRect(rc).PtInRect(CPoint(x, y));
}
}  // namespace

CVudConsole::CVudConsole() = default;

CVudConsole::~CVudConsole()
{
    // The show's dimmer records are the console's; the table goes empty with them.
    if (m_pView) {
        if (CKalvoCFDoc* pDoc = m_pView->GetDocument())
            deleteAll(pDoc->m_arrDimmers);
    }
    deleteAll(m_aInChans);
    deleteAll(m_aOutChans);
    deleteAll(m_aButtons);
    deleteAll(m_aLevers);
    delete m_pCrossFader;
    m_pCrossFader = nullptr;
    deleteAll(m_aLevelDisps);
    deleteAll(m_aNameDisps);
    deleteAll(m_aFaders);
    deleteAll(m_aStrips);
    deleteAll(m_aLamps);
    deleteAll(m_aRows);
}

// The index formulas elsewhere depend on these sizes: 24 channels times 3 rows gives 72 faders,
// and fader index = 24 * (row - 1) + (channel - 1).
void CVudConsole::SetDimensions()
{
    m_nChannels = 24;
    m_nRows = 3;
    m_nPitch = 40;
    m_nFaderHeight = 166;
    m_nFaderTravel = 144;
    m_nInChannels = 512;
    m_nDimmers = 512;
    m_nRowGap = 10;
    m_nMarginX = 40;
    m_nMarginY = 30;
    m_nCrossWidth = 150;
    m_nNameHeight = 100;
    m_nLeverKnobWidth = 44;
    m_nGroup = 6;
}

// m_pView is stored before anything else because the setup below reads it. pView may be null; then
// the name boxes get no parent window and no dimmer records are made.
void CVudConsole::Build(CConsoleView* pView)
{
    m_pView = pView;
    SetDimensions();

    // Rows 0 (OFF) .. 3 and their lamps.
    for (int r = 0; r <= m_nRows; ++r) {
        // Row 0 is the OFF row. It is created so that m_aRows[r] is row r, but it gets no number
        // and no lamps.
        auto* pRow = new CVud;
        m_aRows.Add(pRow);
        if (r < 1)
            continue;
        pRow->SetNumber(r);
        // Two lamps per numbered row, one on each side, so m_aLamps ends up with 6 lamps, all
        // tagged with their row number.
        for (int side = 0; side <= 1; ++side) {
            auto* pLamp = new CVudLamp;
            m_aLamps.Add(pLamp);
            pRow->SetLamp(side, pLamp);
            pLamp->SetGeometry(side == 0 ? LeftLampX() : RightLampX(), RowCentre(r), 20, 20);
            pLamp->SetNumber(r);
            pLamp->SetView(pView);
            pLamp->SetText(QString::number(r));
        }
    }

    // Strips 0 .. 24; strip 0 is a placeholder.
    for (int c = 0; c <= m_nChannels; ++c) {
        auto* pStrip = new CChanModule;
        m_aStrips.Add(pStrip);
        pStrip->SetRowGap(m_nRowGap);
        if (c >= 1)
            pStrip->SetRowCount(m_nRows);
    }

    // Faders: row 1 channels 1..24, then row 2, then row 3.
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 24; ++c) {
            auto* pFader = new CVudFader;
            m_aFaders.Add(pFader);
            // Strips are indexed by channel, and strip c holds one fader per row; the faders
            // themselves go into m_aFaders in row-major order.
            m_aStrips[c]->SetFader(r, pFader);
            pFader->SetGeometry(ColumnCentre(c), RowCentre(r), m_nFaderTravel, m_nPitch, m_nFaderHeight);
            pFader->SetView(pView);
            pFader->SetChannel(c);
            pFader->SetRow(m_aRows[r]);
            // Every sixth channel (6, 12, 18, 24) takes the other pair of knob bitmaps.
            const bool group = c % m_nGroup == 0;
            pFader->SetKnobBitmap(group ? 142 : 132);
            pFader->SetGrabbedKnobBitmap(group ? 143 : 3);
        }
    }

    // Cross-fader and its two levers.
    m_pCrossFader = new CCrossFader;
    const int xc = CrossCentre();
    for (int n = 0; n <= 1; ++n) {
        auto* pLever = new CCross1Fader;
        m_aLevers.Add(pLever);
        pLever->SetIndex(n);
        pLever->SetCrossFader(m_pCrossFader);
        pLever->SetView(pView);
        m_pCrossFader->SetLever(n, pLever);
        // The two levers stand 24 px either side of the cross-fader centre, lever 0 on the left.
        pLever->SetLeverGeometry(n == 0 ? xc - 24 : xc + 24, 420, 250, 50, 600, m_nLeverKnobWidth);
        pLever->SetKnobBitmap(n == 0 ? 134 : 138);
        pLever->SetGrabbedKnobBitmap(n == 0 ? 137 : 141);
    }
    m_pCrossFader->SetView(pView);
    m_pCrossFader->SetLinked(false);

    // Row buttons: lever 0 rows OFF..3, then lever 1.
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = m_aLevers[n];
        int i = 0;
        // y runs 200, 158, 116, 74, which gives four buttons per lever numbered 0..3 from the
        // bottom up. Button i pairs with m_aRows[i], OFF row included, so the two levers have 8
        // buttons between them.
        for (int y = 200; y >= 74; y -= 42, ++i) {
            auto* pButton = new CVudButton;
            m_aButtons.Add(pButton);
            pButton->SetView(pView);
            pLever->AddButton(pButton);
            pButton->SetLever(pLever);
            pButton->SetNumber(i);
            pButton->SetGeometry(n == 0 ? xc - 21 : xc + 21, y, 40, 40);
            pLever->AddRow(m_aRows[i]);
        }
    }

    // 25 output channels; slot 0 is unused, matching the placeholder strip, so channel c is
    // m_aOutChans[c].
    for (int c = 0; c <= m_nChannels; ++c)
        m_aOutChans.Add(new COutChan);

    // Level and name displays of channels 1..24.
    for (int c = 1; c <= 24; ++c) {
        auto* pLevel = new CChanLvDisp;
        auto* pName = new CChanNameDisp;
        m_aLevelDisps.Add(pLevel);
        m_aNameDisps.Add(pName);
        m_aStrips[c]->SetLevelDisplay(pLevel);
        m_aStrips[c]->SetNameDisplay(pName);
        pName->SetNumber(c);
        pName->SetParentWnd(pView ? pView->GetWindow() : nullptr);
        const int cc = ColumnCentre(c);
        pLevel->SetRect(cc - 17, 3, cc + 17, 26);
        pLevel->SetView(pView);
        pLevel->SetBkColor(RGB(0, 0, 0));
        pLevel->SetTextColor(RGB(127, 255, 0));
        pLevel->SetFontSize(140);
        pLevel->SetZeroText(QStringLiteral("--"));
        pLevel->SetSmallFormat(QStringLiteral("0%d"));
        pName->SetChannel(m_aOutChans[c]);
        pLevel->SetChannel(m_aOutChans[c]);
    }

    // 513 input channels, 0..512.
    for (int i = 0; i <= m_nInChannels; ++i)
        m_aInChans.Add(new CInChan);

    CKalvoCFDoc* pDoc = pView ? pView->GetDocument() : nullptr;
    if (pDoc) {
        // Appends dimmer records 0..512 to the document's table; the destructor deletes them
        // again.
        for (int d = 0; d <= m_nDimmers; ++d)
            pDoc->m_arrDimmers.Add(new CDimmer);
        // Default patch: channel c drives dimmer c.
        for (int c = 1; c <= static_cast<int>(m_aOutChans.GetUpperBound()); ++c) {
            pDoc->m_arrDimmers[c]->SetChannel(c);
            m_aOutChans[c]->AddPatch(c);
        }
    }

    // Buttons are reset only once both levers have all their rows.
    for (CVudButton* pButton : m_aButtons)
        pButton->ResetState();
    // One owner slot per fader (72), all starting free.
    m_arrFaderHand.assign(static_cast<size_t>(m_aFaders.GetSize()), kNoHand);
}

// Name display i belongs to channel i + 1, so its box goes in that channel's column. This needs
// Build to have run first, since the displays come from there.
void CVudConsole::CreateNameEdits()
{
    for (INT_PTR i = 0; i < m_aNameDisps.GetSize(); ++i)
        m_aNameDisps[i]->CreateEdit(NameLeft(static_cast<int>(i) + 1), NameTop(), m_nPitch, NameHeight());
}

// Any index from 0 to 24 passes the check, including the placeholder strip 0.
void CVudConsole::UpdateLevel(int nChannel)
{
    if (nChannel >= 0 && nChannel < m_aStrips.GetSize())
        UpdateChannels(nChannel, nChannel);
}

void CVudConsole::UpdateAllLevels()
{
    UpdateChannels(1, 24);
}

// Both levers' levels and selected rows are read once, so every strip mixes from the same state.
// The batch object lives until return and so spans every SetLevel in the loop; the loop also stops
// at the strip count.
void CVudConsole::UpdateChannels(int nFirst, int nLast)
{
    const BYTE a = m_aLevers[0]->GetLevel();
    const BYTE b = m_aLevers[1]->GetLevel();
    const int rowA = m_aLevers[0]->GetSelectedRow();
    const int rowB = m_aLevers[1]->GetSelectedRow();
    const CDmxWriteBatch batch;
    for (int c = nFirst; c <= nLast && c < m_aStrips.GetSize(); ++c)
        m_aStrips[c]->SetLevel(m_aStrips[c]->Mix(a, b, rowA, rowB));
}

// Drawing order: lamps, then strips, then the grey panel behind the row buttons, then the buttons,
// then the cross-fader on top. Each strip first gets its level-display box filled black.
void CVudConsole::Draw(CDC* pDC)
{
    for (CVudLamp* pLamp : m_aLamps)
        pLamp->Draw(pDC);
    for (INT_PTR c = 1; c < m_aStrips.GetSize(); ++c) {
        // The strip's column is ColumnCentre +/- pitch/2, 40 px wide at pitch 40, and runs the
        // full height.
        const int cc = ColumnCentre(static_cast<int>(c));
        // A strip draws within its column; one outside the damage is skipped whole.
        if (!pDC->RectVisible(CRect(cc - m_nPitch / 2, 0, cc + m_nPitch / 2, 0x7FFF)))
            continue;
        pDC->FillSolidRect(CRect(cc - 17, 3, cc + 17, 26), RGB(0, 0, 0));
        m_aStrips[c]->Draw(pDC);
    }
    const int xc = CrossCentre();
    pDC->FillSolidRect(CRect(xc - 44, 51, xc + 44, 223), RGB(191, 191, 191));
    for (CVudButton* pButton : m_aButtons)
        pButton->Draw(pDC);
    if (m_pCrossFader)
        m_pCrossFader->Draw(pDC);
}

// ---- pointer and touch ------------------------------------------------------------

void CVudConsole::OnLButtonDown(UINT /*nFlags*/, int x, int y)
{
    Press(kMouse, x, y);
}

void CVudConsole::OnLButtonUp(UINT /*nFlags*/, int /*x*/, int /*y*/)
{
    Release(kMouse);
}

// The link is toggled before the press so that the grab below already sees the new link state.
void CVudConsole::OnLButtonDblClk(UINT nFlags, int x, int y)
{
    // Where the two knobs meet, a point on both toggles the link twice.
    for (CCross1Fader* pLever : m_aLevers) {
        if (knobContains(pLever, x, y))
            SetLinked(!IsLinked());
    }
    m_pView->SetCapture();
    OnLButtonDown(nFlags, x, y);
}

void CVudConsole::OnMouseMove(UINT /*nFlags*/, int x, int y)
{
    Drag(kMouse, x, y);
}

void CVudConsole::OnTouchBegin(int nId, int x, int y)
{
    Press(TouchHand(nId), x, y);
}

void CVudConsole::OnTouchMove(int nId, int x, int y)
{
    Drag(TouchHand(nId), x, y);
}

void CVudConsole::OnTouchEnd(int nId)
{
    Release(TouchHand(nId));
}

// The touch hands are collected first because Release erases entries from m_mapHandAt, which would
// break a loop over the map itself. The mouse hand is left as it is.
void CVudConsole::OnTouchCancel()
{
    std::vector<int> arrHands;
    for (const auto& entry : m_mapHandAt) {
        if (entry.first != kMouse)
            arrHands.push_back(entry.first);
    }
    for (int nHand : arrHands)
        Release(nHand);
}

// The position is recorded even when nothing is hit; SetLinked later looks up where a hand is from
// this map. Example: row 2, channel 5 gives fader index 24 * 1 + 4 = 28. A press on a fader's
// body, away from its knob, does nothing.
void CVudConsole::Press(int nHand, int x, int y)
{
    m_mapHandAt[nHand] = CPoint(x, y);
    const CDeskTarget target = HitTest(x, y);
    switch (target.nKind) {
    case CDeskTarget::FADER:
        if (target.bKnob)
            GrabFader(nHand, 24 * (target.nRow - 1) + (target.nChannel - 1));
        break;
    case CDeskTarget::LEVER:
        if (target.bKnob)
            GrabLever(nHand, target.nLever, x, y);
        break;
    case CDeskTarget::ROW_BUTTON:
        SelectRow(target.nLever, target.nRow);
        break;
    case CDeskTarget::LAMP:
        ShowValues(nHand, target.nRow);
        break;
    default:
        break;
    }
}

// The grab goes ahead if this hand already holds the fader (per InHand), or if the fader has no
// owner and is not grabbed. Otherwise another hand has it. The knob is repainted to show its
// grabbed bitmap.
void CVudConsole::GrabFader(int nHand, INT_PTR nIndex)
{
    if (nIndex < 0 || nIndex >= m_aFaders.GetSize())
        return;
    int& nOwner = m_arrFaderHand[static_cast<size_t>(nIndex)];
    CVudFader* pFader = m_aFaders[nIndex];
    if (!InHand(nHand, nOwner, pFader->IsGrabbed()) && (nOwner != kNoHand || pFader->IsGrabbed()))
        return;  // in another hand
    nOwner = nHand;
    pFader->SetGrabbed(true, 0, 0);
    CRect rc;
    m_pView->InvalidateRect(pFader->GetKnobRect(rc), false);
}

// A lever counts as held when it is grabbed or following its linked partner. After the grab the
// partner's hand is synced, and observers hear when the first lever is taken.
void CVudConsole::GrabLever(int nHand, int nLever, int x, int y)
{
    CCross1Fader* pLever = LeverOf(nLever);
    if (!pLever)
        return;
    const bool bHeld = pLever->IsGrabbed() || pLever->IsFollowing();
    if (!InHand(nHand, m_nLeverHand[nLever], bHeld) && (m_nLeverHand[nLever] != kNoHand || bHeld))
        return;  // in another hand
    m_nLeverHand[nLever] = nHand;
    pLever->SetGrabbed(true, x, y);
    SyncLeverHands();
    TellHeld();
}

// Only rows 1..3 can show values. The hand is stored so that releasing it ends the display. Every
// fader in any row now showing values is repainted, rows shown earlier included.
void CVudConsole::ShowValues(int nHand, int nRow)
{
    if (nRow < 1 || nRow > 3)
        return;
    m_nShowHand[nRow] = nHand;
    m_aRows[nRow]->SetShowingValues(true);
    for (CVudFader* pFader : m_aFaders) {
        if (pFader->GetRow()->IsShowingValues()) {
            CRect knob;
            m_pView->InvalidateRect(pFader->GetKnobRect(knob), false);
        }
    }
}

// Only a hand that pressed gets its position updated, so a move with no button down adds no entry
// to the map.
void CVudConsole::Drag(int nHand, int x, int y)
{
    if (m_mapHandAt.count(nHand))
        m_mapHandAt[nHand] = CPoint(x, y);
    // Faders: the pointer's height sets each one in this hand.
    bool bSweep[4] = {};
    // Each fader in this hand follows the pointer's height through SetFader, so mix and observers
    // follow. bSweep is indexed by row number 1..3.
    for (INT_PTR i = 0; i < m_aFaders.GetSize(); ++i) {
        CVudFader* pFader = m_aFaders[i];
        if (!InHand(nHand, m_arrFaderHand[static_cast<size_t>(i)], pFader->IsGrabbed()))
            continue;
        const int nRow = pFader->GetRow()->GetNumber();
        bSweep[nRow] = true;
        SetFader(nRow, pFader->GetChannel(), pFader->LevelAt(y));
    }
    // The mouse sweeps along the rows it holds a fader of: a knob it passes
    // over joins the hand.
    if (nHand == kMouse && (bSweep[1] || bSweep[2] || bSweep[3])) {
        // Only a knob in a row where the mouse already holds a fader joins the hand; knobs in
        // other rows are ignored during the sweep.
        const CDeskTarget target = HitTest(x, y);
        if (target.nKind == CDeskTarget::FADER && target.bKnob && bSweep[target.nRow])
            GrabFader(nHand, 24 * (target.nRow - 1) + (target.nChannel - 1));
    }

    // Levers, each from where its grab began.
    int nLevels[2] = {kKeep, kKeep};
    // kKeep leaves a lever where it is. Both levels go to one MoveLevers call, so a linked pair
    // moves and reports together.
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = m_aLevers[n];
        const bool bHeld = pLever->IsGrabbed() || pLever->IsFollowing();
        if (bHeld && InHand(nHand, m_nLeverHand[n], bHeld))
            nLevels[n] = pLever->LevelAt(y);
    }
    if (nLevels[0] != kKeep || nLevels[1] != kKeep)
        MoveLevers(nLevels[0], nLevels[1]);
}

// Clears, in order, the faders in this hand, the rows whose values it is showing, and the levers
// it holds (both grabbed and following flags). It then syncs lever hands and may tell observers
// that no lever is held any more.
void CVudConsole::Release(int nHand)
{
    m_mapHandAt.erase(nHand);
    for (INT_PTR i = 0; i < m_aFaders.GetSize(); ++i) {
        int& nOwner = m_arrFaderHand[static_cast<size_t>(i)];
        CVudFader* pFader = m_aFaders[i];
        if (!InHand(nHand, nOwner, pFader->IsGrabbed()))
            continue;
        nOwner = kNoHand;
        if (pFader->IsGrabbed()) {
            pFader->SetGrabbed(false, 0, 0);
            CRect rc;
            m_pView->InvalidateRect(pFader->GetKnobRect(rc), false);
        }
    }
    for (int r = 1; r <= 3; ++r) {
        if (!InHand(nHand, m_nShowHand[r], m_aRows[r]->IsShowingValues()))
            continue;
        // The owner is cleared even if the row already stopped showing values; the repaint happens
        // only when it was still showing them.
        m_nShowHand[r] = kNoHand;
        CVud* pRow = m_aRows[r];
        if (!pRow->IsShowingValues())
            continue;
        pRow->SetShowingValues(false);
        for (CVudFader* pFader : m_aFaders) {
            if (pFader->GetRow() == pRow) {
                CRect rc;
                m_pView->InvalidateRect(pFader->GetKnobRect(rc), false);
            }
        }
    }
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = m_aLevers[n];
        if (!InHand(nHand, m_nLeverHand[n], pLever->IsGrabbed() || pLever->IsFollowing()))
            continue;
        m_nLeverHand[n] = kNoHand;
        if (pLever->IsGrabbed() || pLever->IsFollowing()) {
            pLever->SetGrabbed(false, 0, 0);
            pLever->SetFollowing(false, 0, 0);
            CRect rc;
            m_pView->InvalidateRect(pLever->GetKnobRect(rc), false);
        }
    }
    SyncLeverHands();
    TellHeld();
}

// A lever that is neither grabbed nor following has no hand. One that is only following takes its
// partner's hand, so releasing that hand frees both. Example: lever 0 grabbed by touch 3 and lever
// 1 following gives m_nLeverHand[1] = 3.
void CVudConsole::SyncLeverHands()
{
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = m_aLevers[n];
        if (!pLever->IsGrabbed() && !pLever->IsFollowing())
            m_nLeverHand[n] = kNoHand;
        else if (!pLever->IsGrabbed())
            m_nLeverHand[n] = m_nLeverHand[1 - n];
    }
}

void CVudConsole::OnKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT nFlags)
{
    // Holding F1 toggles once: auto-repeat reports the key as already down.
    if (nChar == VK_F1 && !(nFlags & KF_REPEAT_PREVIOUS))
        SetLinked(!IsLinked());
}

// ---- the one door ------------------------------------------------------------------

void CVudConsole::SetFader(int nRow, int nChannel, int nLevel)
{
    // Out-of-range row, channel or level is ignored. The document is marked modified even when the
    // level is the same. The strips are remixed only when the fader's row is live on either lever,
    // and observers are told only of a real change. They are told from a copy of the list, so an
    // observer removed during the call still gets the rest of this round.
    CVudFader* pFader = FaderOf(nRow, nChannel);
    if (!pFader || nLevel < 0 || nLevel > 255)
        return;
    if (CKalvoCFDoc* pDoc = m_pView ? m_pView->GetDocument() : nullptr)
        pDoc->SetModifiedFlag();
    const int nOld = pFader->GetLevel();
    pFader->MoveTo(nLevel);
    CVud* pRow = pFader->GetRow();
    if (pRow->GetLeverState(0) == CVud::LEVER_LIVE || pRow->GetLeverState(1) == CVud::LEVER_LIVE)
        UpdateLevel(nChannel);
    if (nLevel != nOld) {
        for (CDeskObserver* pObserver : std::vector<CDeskObserver*>(m_arrObservers))
            pObserver->OnFaderChanged(nRow, nChannel, nLevel);
    }
}

void CVudConsole::MoveLevers(int nLevelA, int nLevelB)
{
    // Levels outside 0..255, such as kKeep, leave that lever alone. The old levels are taken
    // before anything moves, so the change test below covers both levers.
    const int nLevels[2] = {nLevelA, nLevelB};
    int nOld[2] = {};
    bool bLive = false;
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = LeverOf(n);
        nOld[n] = pLever ? pLever->GetLevel() : 0;
        if (!pLever || nLevels[n] < 0 || nLevels[n] > 255)
            continue;
        // The link bar spans both knobs: what it covered is repainted too.
        CRect rcLink;
        // The link bar's rectangle is read before the move and invalidated after it, so its old
        // place gets repainted.
        m_pCrossFader->GetLinkRect(rcLink);
        pLever->MoveTo(nLevels[n]);
        m_pCrossFader->InvalidateLink(rcLink);
        // The row's lamps say whether the lever is up.
        pLever->SelectRow(pLever->GetSelectedRow());
        if (pLever->GetSelectedRow() >= 1)
            bLive = true;
    }
    // If either lever has a row selected, all 24 channels are remixed once, after both levers have
    // moved.
    if (bLive)
        UpdateAllLevels();
    for (int n = 0; n <= 1; ++n) {
        const int nNow = GetLever(n);
        if (nNow == nOld[n])
            continue;
        for (CDeskObserver* pObserver : std::vector<CDeskObserver*>(m_arrObservers))
            pObserver->OnLeverChanged(n, nNow);
    }
}

void CVudConsole::MoveLever(int nLever, int nLevel)
{
    CCross1Fader* pLever = LeverOf(nLever);
    if (!pLever || nLevel < 0 || nLevel > 255)
        return;
    int nLevels[2] = {kKeep, kKeep};
    nLevels[nLever] = nLevel;
    // Example: lever 0, not reversed, goes from 100 to 130, so nUp = 30. A reversed partner at 200
    // then goes to 200 - 30 = 170. The partner is clamped to 0..255 while the lever itself is not.
    if (IsLinked()) {
        // The same displacement on screen: lever B's scale runs the other way.
        const int nUp = pLever->IsReversed() ? pLever->GetLevel() - nLevel : nLevel - pLever->GetLevel();
        CCross1Fader* pPartner = LeverOf(1 - nLever);
        nLevels[1 - nLever] = std::clamp(pPartner->GetLevel() + (pPartner->IsReversed() ? -nUp : nUp), 0, 255);
    }
    MoveLevers(nLevels[0], nLevels[1]);
}

void CVudConsole::SelectRow(int nLever, int nRow)
{
    CCross1Fader* pLever = LeverOf(nLever);
    // Row 0 is OFF and is a valid choice; rows above m_nRows are ignored.
    if (!pLever || nRow < 0 || nRow > m_nRows)
        return;
    const int nOld = pLever->GetSelectedRow();
    pLever->SelectRow(nRow);
    // The mix changes only with the lever up.
    if (pLever->GetLampState() == CVud::LEVER_LIVE)
        UpdateAllLevels();
    if (nRow != nOld) {
        for (CDeskObserver* pObserver : std::vector<CDeskObserver*>(m_arrObservers))
            pObserver->OnRowChanged(nLever, nRow);
    }
}

void CVudConsole::SetLinked(bool bLinked)
{
    // Does nothing without a cross-fader or when the state does not change. bBothHeld is read
    // before the link changes.
    if (!m_pCrossFader || bLinked == IsLinked())
        return;
    // Two levers in two hands stay each in its own hand.
    const bool bBothHeld = m_aLevers[0]->IsGrabbed() && m_aLevers[1]->IsGrabbed();
    m_pCrossFader->SetLinked(bLinked);
    if (bBothHeld) {
        for (CCross1Fader* pLever : m_aLevers) {
            if (pLever->IsFollowing())
                pLever->SetFollowing(false, 0, 0);
        }
    } else if (bLinked) {
        // The cross-fader starts a linked drag again where the mouse is; a
        // lever in a finger starts again where that finger is.
        for (int n = 0; n <= 1; ++n) {
            // Only a lever grabbed by a touch hand whose position is known is re-grabbed at that
            // finger, and its partner follows from the same point.
            const auto it = m_mapHandAt.find(m_nLeverHand[n]);
            if (m_nLeverHand[n] == kMouse || !m_aLevers[n]->IsGrabbed() || it == m_mapHandAt.end())
                continue;
            m_aLevers[n]->SetGrabbed(true, it->second.x, it->second.y);
            m_aLevers[1 - n]->SetFollowing(true, it->second.x, it->second.y);
        }
    }
    SyncLeverHands();
    for (CDeskObserver* pObserver : std::vector<CDeskObserver*>(m_arrObservers))
        pObserver->OnLinkChanged(bLinked);
    TellHeld();
}

// The faders are set directly, without SetFader, so nothing is remixed per fader and the document
// is not marked. After one remix of all channels, observers hear only about the faders that
// changed, and they already see the final mix. pLevels must hold at least min(nCount, 72) bytes.
void CVudConsole::LoadFaderLevels(const BYTE* pLevels, int nCount)
{
    std::vector<INT_PTR> arrChanged;
    for (INT_PTR i = 0; i < m_aFaders.GetSize() && i < nCount; ++i) {
        if (m_aFaders[i]->GetLevel() != pLevels[i])
            arrChanged.push_back(i);
        m_aFaders[i]->SetLevel(pLevels[i]);
    }
    UpdateAllLevels();
    for (INT_PTR i : arrChanged) {
        CVudFader* pFader = m_aFaders[i];
        for (CDeskObserver* pObserver : std::vector<CDeskObserver*>(m_arrObservers))
            pObserver->OnFaderChanged(pFader->GetRow()->GetNumber(), pFader->GetChannel(), pFader->GetLevel());
    }
}

// Edge-triggered: observers hear only when the held state differs from what they were last told.
void CVudConsole::TellHeld()
{
    const bool bHeld = IsLeverHeld();
    if (bHeld == m_bToldHeld)
        return;
    m_bToldHeld = bHeld;
    for (CDeskObserver* pObserver : std::vector<CDeskObserver*>(m_arrObservers))
        pObserver->OnLeverHeld(bHeld);
}

void CVudConsole::AddObserver(CDeskObserver* pObserver)
{
    // Null and duplicate observers are ignored, so each one is told once per change.
    if (pObserver && std::find(m_arrObservers.begin(), m_arrObservers.end(), pObserver) == m_arrObservers.end())
        m_arrObservers.push_back(pObserver);
}

void CVudConsole::RemoveObserver(CDeskObserver* pObserver)
{
    // Removes every entry equal to the pointer.
    std::erase(m_arrObservers, pObserver);
}

// ---- what the desk holds ---------------------------------------------------------

CVudFader* CVudConsole::FaderOf(int nRow, int nChannel) const
{
    // Example: row 3, channel 24 gives 24 * 2 + 23 = 71, the last fader.
    if (nRow < 1 || nRow > m_nRows || nChannel < 1 || nChannel > m_nChannels)
        return nullptr;
    const INT_PTR i = m_nChannels * (nRow - 1) + (nChannel - 1);
    return i < m_aFaders.GetSize() ? m_aFaders[i] : nullptr;
}

CCross1Fader* CVudConsole::LeverOf(int nLever) const
{
    return nLever >= 0 && nLever < m_aLevers.GetSize() ? m_aLevers[nLever] : nullptr;
}

int CVudConsole::GetFader(int nRow, int nChannel) const
{
    CVudFader* pFader = FaderOf(nRow, nChannel);
    return pFader ? pFader->GetLevel() : -1;
}

int CVudConsole::GetLever(int nLever) const
{
    CCross1Fader* pLever = LeverOf(nLever);
    return pLever ? pLever->GetLevel() : -1;
}

int CVudConsole::GetSelectedRow(int nLever) const
{
    CCross1Fader* pLever = LeverOf(nLever);
    return pLever ? pLever->GetSelectedRow() : -1;
}

bool CVudConsole::IsLinked() const
{
    return m_pCrossFader && m_pCrossFader->IsLinked();
}

bool CVudConsole::IsLeverReversed(int nLever) const
{
    CCross1Fader* pLever = LeverOf(nLever);
    return pLever && pLever->IsReversed();
}

// Returns -1 outside channels 1..24, strip 0 included.
int CVudConsole::GetChannelLevel(int nChannel) const
{
    if (nChannel < 1 || nChannel > m_nChannels || nChannel >= m_aStrips.GetSize())
        return -1;
    return m_aStrips[nChannel]->GetLevel();
}

bool CVudConsole::IsLeverHeld() const
{
    for (CCross1Fader* pLever : m_aLevers) {
        if (pLever->IsGrabbed() || pLever->IsFollowing())
            return true;
    }
    return false;
}

// ---- hit test ----------------------------------------------------------------------

CDeskTarget CVudConsole::HitTest(int x, int y) const
{
    // Order of precedence: fader knobs, lever knobs, row buttons, lamps, the master section, fader
    // columns, lever columns. The first hit wins. Knob, button and lamp tests use x and y as
    // given; the column filters and the master section use the scrolled desk point.
    CDeskTarget target;
    const CPoint ptScroll = m_pView ? m_pView->GetScrollPosition() : CPoint();
    const CPoint ptDesk(x + ptScroll.x, y + ptScroll.y);
    for (CVudFader* pFader : m_aFaders) {
        // A knob lies within its column: the others need no closer look.
        if (std::abs(ptDesk.x - pFader->GetX()) * 2 >= m_nPitch)
            continue;
        if (knobContains(pFader, x, y)) {
            target.nKind = CDeskTarget::FADER;
            target.nRow = pFader->GetRow()->GetNumber();
            target.nChannel = pFader->GetChannel();
            target.bKnob = true;
            return target;
        }
    }
    for (CCross1Fader* pLever : m_aLevers) {
        if (knobContains(pLever, x, y)) {
            target.nKind = CDeskTarget::LEVER;
            target.nLever = pLever->GetIndex();
            target.bKnob = true;
            return target;
        }
    }
    const CPoint pt(x, y);
    for (CVudButton* pButton : m_aButtons) {
        CRect rc;
        if (pButton->GetRect(rc).PtInRect(pt)) {
            target.nKind = CDeskTarget::ROW_BUTTON;
            target.nLever = pButton->GetLeverIndex();
            target.nRow = pButton->GetNumber();
            return target;
        }
    }
    for (CVudLamp* pLamp : m_aLamps) {
        CRect rc;
        const int r = pLamp->GetNumber();
        if (r >= 1 && r <= 3 && pLamp->GetRect(rc).PtInRect(pt)) {
            target.nKind = CDeskTarget::LAMP;
            target.nRow = r;
            return target;
        }
    }

    // The rest is laid out in desk coordinates.
    const std::pair<CDeskTarget::EKind, CRect> arrMaster[] = {
        {CDeskTarget::MASTER, CMasterLayout::MasterColumn()},
        {CDeskTarget::BLACKOUT, CMasterLayout::Blackout()},
        {CDeskTarget::GO, CMasterLayout::Go()},
        {CDeskTarget::FADE_TIME, CMasterLayout::FadeTime()},
    };
    for (const auto& [nKind, rc] : arrMaster) {
        if (rc.PtInRect(ptDesk)) {
            target.nKind = nKind;
            return target;
        }
    }
    // A fader's column reaches half its height above and below its centre, edges included.
    for (CVudFader* pFader : m_aFaders) {
        if (std::abs(ptDesk.x - pFader->GetX()) * 2 < m_nPitch &&
            std::abs(ptDesk.y - pFader->GetY()) * 2 <= pFader->GetHeight()) {
            target.nKind = CDeskTarget::FADER;
            target.nRow = pFader->GetRow()->GetNumber();
            target.nChannel = pFader->GetChannel();
            return target;
        }
    }
    // A lever's column reaches as far as its knob can go; where the two
    // columns meet, the nearer lever.
    int nBestDistance = 0;
    for (CCross1Fader* pLever : m_aLevers) {
        CRect rcKnob;
        pLever->GetKnobRect(rcKnob);
        const int nReach = pLever->GetTravel() / 2 + rcKnob.Height() / 2;
        const int dx = std::abs(ptDesk.x - pLever->GetX());
        if (dx > pLever->GetWidth() / 2 || std::abs(ptDesk.y - pLever->GetY()) > nReach)
            continue;
        if (target.nKind == CDeskTarget::NONE || dx < nBestDistance) {
            target.nKind = CDeskTarget::LEVER;
            target.nLever = pLever->GetIndex();
            nBestDistance = dx;
        }
    }
    return target;
}

// Returns the index of the name display (channel - 1) whose box has the application focus, or -1
// when focus is elsewhere or nowhere.
int CVudConsole::FocusedNameIndex() const
{
    const QWidget* pFocus = QApplication::focusWidget();
    if (!pFocus)
        return -1;
    for (INT_PTR i = 0; i < m_aNameDisps.GetSize(); ++i) {
        if (static_cast<const QWidget*>(m_aNameDisps[i]->GetEdit()) == pFocus)
            return static_cast<int>(i);
    }
    return -1;
}

bool CVudConsole::PreTranslateMessage(QWidget* /*pTarget*/, QKeyEvent* pEvent, CConsoleView* pView)
{
    if (!pEvent || pEvent->type() != QEvent::KeyPress)
        return false;
    const int key = pEvent->key();
    // Tab moves forward and Shift+Tab or Backtab backward, wrapping around: forward from box 23
    // goes to box 0, back from box 0 goes to box 23. The key is consumed even when no name box has
    // the focus.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool back = key == Qt::Key_Backtab || (pEvent->modifiers() & Qt::ShiftModifier);
        const int i = FocusedNameIndex();
        if (i >= 0) {
            const int count = static_cast<int>(m_aNameDisps.GetSize());
            int target = i + (back ? -1 : 1);
            if (target >= count)
                target = 0;
            if (target < 0)
                target = count - 1;
            CMyEdit* pEdit = m_aNameDisps[target]->GetEdit();
            pEdit->setFocus(Qt::TabFocusReason);
            pEdit->selectAll();
            pEdit->ensureCursorVisible();
        }
        return true;  // a name box never receives TAB
    }
    // Escape hands the focus to the view's window but still lets the key through.
    if (key == Qt::Key_Escape) {
        if (pView && pView->GetWindow())
            pView->GetWindow()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (key == Qt::Key_F1)
        return true;  // F1 reaches the desk even from a name box
    return false;
}

void CVudConsole::OnNameEdited(CMyEdit* pEdit)
{
    if (!pEdit)
        return;
    // m_nNumber is taken as the 1-based channel, so the display index is one less; numbers outside
    // 1..24 are ignored.
    const int c = pEdit->m_nNumber - 1;
    const QString text = pEdit->toPlainText();
    if (c >= 0 && c < m_aNameDisps.GetSize())
        m_aNameDisps[c]->SetName(text);
}

// Cut, copy, paste and undo act only on the focused name box and do nothing otherwise; the view
// argument is not used.
void CVudConsole::OnEditCut(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->cut();
}

void CVudConsole::OnEditCopy(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->copy();
}

void CVudConsole::OnEditPaste(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->paste();
}

void CVudConsole::OnEditUndo(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->undo();
}
