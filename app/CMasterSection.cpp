/*
 * Draws and drives the master strip of the desk. The constructor sets up the fader, the level
 * display and two lamps from the control's present state, and registers one listener on the
 * CDeskControl. Each reported change updates the matching widget and invalidates only its
 * rectangle, shifted by the view's scroll offset. Pointer presses are hit-tested in desk
 * coordinates and turned into control calls. A fader drag sets the master, and the resulting
 * change comes back through the listener. The GO text and the line below the fade time are
 * recomputed on fade, lever and row changes. The destructor removes the listener.
 */
#include "app/CMasterSection.h"

#include "console/CMasterLayout.h"
#include "control/CDeskControl.h"
#include "platform/CDC.h"
#include "platform/CDeskView.h"
#include "platform/CGdiObjects.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// Layout, desk coordinates (the parts the hit test finds are in CMasterLayout).
constexpr int kFaderX = CMasterLayout::kFaderX;
constexpr int kFaderY = CMasterLayout::kFaderY;
constexpr int kFaderTravel = CMasterLayout::kFaderTravel;
constexpr int kFaderWidth = CMasterLayout::kFaderWidth;
constexpr int kFaderHeight = CMasterLayout::kFaderHeight;
constexpr int kPanelX = CMasterLayout::kPanelX;
const CRect kPanel(kPanelX - 32, 51, kPanelX + 32, 223);
const CRect kLevelRect(kFaderX - 17, 246, kFaderX + 17, 269);
const CRect kLabelRect(kFaderX - 30, 226, kFaderX + 30, 244);
// Taken from the layout, so drawing, hit test and wheel use the same rectangle.
const CRect kTimeRect = CMasterLayout::FadeTime();
const CRect kProgressRect(kPanelX - 26, 170, kPanelX + 26, 178);
const CRect kTimeLabelRect(kPanelX - 30, 180, kPanelX + 30, 196);
const CRect kNextRect(kPanelX - 32, 200, kPanelX + 32, 218);
constexpr COLORREF kDeskGrey = RGB(63, 63, 63);
constexpr COLORREF kScaleGrey = RGB(127, 127, 127);
constexpr COLORREF kPanelGrey = RGB(191, 191, 191);
constexpr COLORREF kDisplayGreen = RGB(127, 255, 0);
}  // namespace

CMasterSection::CMasterSection(CDeskControl* pControl, CDeskView* pView) : m_pControl(pControl), m_pView(pView)
{
    m_fader.SetGeometry(kFaderX, kFaderY, kFaderTravel, kFaderWidth, kFaderHeight);
    m_fader.SetView(pView);
    m_fader.SetKnobBitmap(142);
    m_fader.SetGrabbedKnobBitmap(143);
    // The master is cast to BYTE, so it is taken to be in 0..255.
    m_fader.SetLevel(static_cast<BYTE>(pControl->GetMaster()));

    m_level.SetRect(kLevelRect.left, kLevelRect.top, kLevelRect.right, kLevelRect.bottom);
    m_level.SetBkColor(RGB(0, 0, 0));
    m_level.SetTextColor(kDisplayGreen);
    m_level.SetFontSize(140);
    m_level.SetZeroText(QStringLiteral("00"));
    m_level.SetSmallFormat(QStringLiteral("0%d"));
    m_level.SetLevel(static_cast<BYTE>(pControl->GetMaster()));

    m_blackout.SetGeometry(kPanelX, 74, 52, 40);
    m_blackout.SetText(QCoreApplication::translate("CMasterSection", "暗転"));
    m_go.SetGeometry(kPanelX, 116, 52, 40);
    m_go.SetText(GoText());

    // The id is kept so the destructor can remove this listener.
    m_nListener = pControl->AddListener([this](const CDeskControl::Change& c) { OnControlChange(c.nKind); });
    // The listener reports only later changes, so the lamps and the GO texts are set here from the
    // present state. FADE also forces the GO text and the next line.
    OnControlChange(CDeskControl::Change::BLACKOUT);
    OnControlChange(CDeskControl::Change::FADE);
}

// Only A's target is checked: 255 gives the up arrow, any other value the down arrow. For example,
// A's target 0 gives "GO▼".
QString CMasterSection::GoText() const
{
    // Which way the next GO moves the knobs: both up or both down.
    int nToA = 0;
    int nToB = 0;
    m_pControl->GetGoTarget(nToA, nToB);
    return nToA == 255 ? QStringLiteral("GO\u25B2") : QStringLiteral("GO\u25BC");
}

QString CMasterSection::NextText() const
{
    // A refused GO takes precedence over the row.
    if (m_pControl->IsGoRefused())
        return QCoreApplication::translate("CMasterSection", "離して");
    const int nRow = m_pControl->GetGoRow();
    // Row 3 gives "次 段3". Row 0 or below means the next GO darkens the stage.
    return nRow >= 1 ? QCoreApplication::translate("CMasterSection", "次 段%1").arg(nRow)
                     : QCoreApplication::translate("CMasterSection", "次 暗転");
}

CMasterSection::~CMasterSection()
{
    m_pControl->RemoveListener(m_nListener);
}

CRect CMasterSection::GetRect() const
{
    return CMasterLayout::Strip();
}

CRect CMasterSection::GetPartRect(EPart nPart) const
{
    switch (nPart) {
    case MASTER:
        return CMasterLayout::MasterColumn();
    case BLACKOUT:
        return CMasterLayout::Blackout();
    case GO:
        return CMasterLayout::Go();
    case FADE_TIME:
        // An unknown part gets an empty rectangle, which contains no point.
        return kTimeRect;
    default:
        return CRect();
    }
}

void CMasterSection::Draw(CDC& dc)
{
    // Painting order matters: the grey strip first, then the level and the fader on it; the panel
    // is filled before its lamps so they sit on top. Each font is selected and then restored.
    dc.FillSolidRect(GetRect(), kDeskGrey);

    CFont font;
    font.CreatePointFont(90, QString());
    CFont* pOldFont = dc.SelectObject(&font);
    dc.SetTextColor(kScaleGrey);
    dc.SetBkColor(kDeskGrey);
    dc.DrawText(QStringLiteral("MASTER"), kLabelRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(pOldFont);

    dc.FillSolidRect(kLevelRect, RGB(0, 0, 0));
    m_level.Draw(&dc);
    m_fader.Draw(&dc);
    // The fader's own value readout shows only while the knob is held.
    if (m_fader.IsGrabbed())
        m_fader.DrawValue(&dc);

    dc.FillSolidRect(kPanel, kPanelGrey);
    m_blackout.Draw(&dc);
    m_go.Draw(&dc);

    // Fade time in seconds, and how far the fade has come.
    dc.FillSolidRect(kTimeRect, RGB(0, 0, 0));
    CFont timeFont;
    timeFont.CreatePointFont(120, QString());
    pOldFont = dc.SelectObject(&timeFont);
    dc.SetTextColor(kDisplayGreen);
    dc.SetBkColor(RGB(0, 0, 0));
    dc.DrawText(CDeskControl::FadeTimeText(m_pControl->GetFadeTime()), kTimeRect,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(pOldFont);
    dc.FillSolidRect(kProgressRect, RGB(0, 0, 0));
    // The fill spans the rectangle inside a one-pixel border: 52 - 2 = 50 pixels. At 400 permille
    // it is 50 * 400 / 1000 = 20 pixels wide. At 0 only the black bar remains.
    const int nPermille = m_pControl->GetFadePermille();
    if (nPermille > 0) {
        CRect rcDone(kProgressRect.left + 1, kProgressRect.top + 1, kProgressRect.right - 1,
                     kProgressRect.bottom - 1);
        rcDone.right = rcDone.left + rcDone.Width() * nPermille / 1000;
        dc.FillSolidRect(rcDone, kDisplayGreen);
    }
    // The small label font is used again for the fade label and the next-GO line.
    pOldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(kPanelGrey);
    dc.DrawText(QCoreApplication::translate("CMasterSection", "フェード秒"), kTimeLabelRect,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Where the next GO goes (or why it was refused), below the fade time.
    dc.SetTextColor(m_pControl->IsGoRefused() ? RGB(192, 0, 0) : RGB(0, 0, 0));
    dc.DrawText(m_strNext, kNextRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(pOldFont);
}

CMasterSection::EPart CMasterSection::HitTest(int xDesk, int yDesk) const
{
    const CPoint pt(xDesk, yDesk);
    // Parts are tried in this order, so where rectangles overlap the first match wins.
    for (EPart nPart : {MASTER, BLACKOUT, GO, FADE_TIME}) {
        if (GetPartRect(nPart).PtInRect(pt))
            return nPart;
    }
    return NONE;
}

CMasterSection::EPart CMasterSection::OnLButtonDown(int x, int y)
{
    const CPoint ptScroll = m_pView ? m_pView->GetScrollPosition() : CPoint();
    // The press comes in window coordinates; the scroll position is added to turn it into desk
    // coordinates for the hit test.
    const EPart nPart = HitTest(x + ptScroll.x, y + ptScroll.y);
    switch (nPart) {
    case MASTER: {
        // Only the knob takes the pointer, as on the preset faders.
        CRect rcKnob;
        // A press in the master column away from the knob returns NONE, so the caller treats it as
        // a miss.
        if (!m_fader.GetKnobRect(rcKnob).PtInRect(CPoint(x, y)))
            return NONE;
        m_fader.SetGrabbed(true, x, y);
        // Repaints the column so the grabbed knob bitmap and the value show.
        Invalidate(GetPartRect(MASTER));
        break;
    }
    case BLACKOUT:
        // The lamp is not changed here; it follows when the control reports the blackout change.
        m_pControl->SetBlackout(!m_pControl->IsBlackout());
        break;
    case GO:
        m_pControl->Go();
        break;
    default:
        break;
    }
    return nPart;
}

// Only vertical motion counts; x is ignored.
void CMasterSection::OnMouseMove(int /*x*/, int y)
{
    if (!m_fader.IsGrabbed())
        return;
    // The fader works out the level from the pointer; the master follows it.
    m_fader.DragTo(0, y);
    // The control's MASTER change comes back to OnControlChange. There the levels already match,
    // so the fader is not moved again.
    m_pControl->SetMaster(m_fader.GetLevel());
}

void CMasterSection::OnLButtonUp()
{
    if (!m_fader.IsGrabbed())
        return;
    m_fader.SetGrabbed(false, 0, 0);
    // Repaints so the knob goes back to its normal bitmap and the value readout goes away.
    Invalidate(GetPartRect(MASTER));
}

bool CMasterSection::OnWheel(int xDesk, int yDesk, int nNotches, bool bCoarse)
{
    switch (HitTest(xDesk, yDesk)) {
    case MASTER:
        // The master's range is left to StepMaster.
        m_pControl->StepMaster(nNotches * (bCoarse ? 10 : 1));
        return true;
    case FADE_TIME: {
        // Fade time is in tenths of a second and is clamped here. For example, 5 (0.5 s) with one
        // coarse notch down gives 5 - 10 = -5, which is clamped to 0.
        const int nTenths = m_pControl->GetFadeTime() + nNotches * (bCoarse ? 10 : 1);
        m_pControl->SetFadeTime(std::clamp(nTenths, 0, CDeskControl::kMaxFadeTenths));
        return true;
    }
    default:
        return false;
    }
}

// Desk rectangles are shifted by the scroll position into window coordinates. With a scroll of
// (100, 0), a part at desk x 500 is invalidated at x 400.
void CMasterSection::Invalidate(const CRect& rcDesk)
{
    if (!m_pView)
        return;
    CRect rc = rcDesk;
    const CPoint pt = m_pView->GetScrollPosition();
    rc.OffsetRect(-pt.x, -pt.y);
    m_pView->InvalidateRect(rc, false);
}

void CMasterSection::OnControlChange(int nKind)
{
    using Change = CDeskControl::Change;
    switch (nKind) {
    case Change::MASTER: {
        const int nMaster = m_pControl->GetMaster();
        // The fader moves only when the master changed from elsewhere (wheel, remote), not after
        // its own drag.
        if (m_fader.GetLevel() != nMaster)
            m_fader.MoveTo(nMaster);
        m_fader.GetValueDisplay().SetLevel(static_cast<BYTE>(nMaster));
        m_level.SetLevel(static_cast<BYTE>(nMaster));
        Invalidate(kLevelRect);
        Invalidate(GetPartRect(MASTER));
        break;
    }
    case Change::BLACKOUT:
        m_blackout.SetState(m_pControl->IsBlackout() ? CVudLamp::STATE_LIVE : CVudLamp::STATE_OFF);
        Invalidate(GetPartRect(BLACKOUT));
        break;
    case Change::FADE: {
        const CGoFade::EState nState = m_pControl->GetFadeState();
        // Refused comes before running and paused. Anything else, including a finished fade, turns
        // the lamp off.
        m_go.SetState(m_pControl->IsGoRefused()   ? CVudLamp::STATE_LIVE
                      : nState == CGoFade::RUNNING ? CVudLamp::STATE_READY
                      : nState == CGoFade::PAUSED  ? CVudLamp::STATE_MIXED
                                                   : CVudLamp::STATE_OFF);
        Invalidate(GetPartRect(GO));
        Invalidate(kProgressRect);
        // Forced, so GO and the next line are repainted on every fade change even when their texts
        // are unchanged.
        UpdateGoTarget(true);
        break;
    }
    case Change::LEVER:
    case Change::ROW:
        // Not forced: lever and row changes repaint only when a text actually changed.
        UpdateGoTarget(false);
        break;
    case Change::FADE_TIME:
        Invalidate(kTimeRect);
        break;
    default:
        break;
    }
}

// The new texts are compared with the button's current text and m_strNext.
void CMasterSection::UpdateGoTarget(bool bForce)
{
    const QString strGo = GoText();
    const QString strNext = NextText();
    if (!bForce && strGo == m_go.GetText() && strNext == m_strNext)
        return;
    m_go.SetText(strGo);
    m_strNext = strNext;
    Invalidate(GetPartRect(GO));
    Invalidate(kNextRect);
}
