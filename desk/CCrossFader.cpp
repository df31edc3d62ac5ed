/*
 * Draws the two levers, their scales and, when linked, a bar between the knobs, and keeps the pair
 * in step. Each lever reports its grabs through OnLeverGrab. While the levers are linked, the
 * lever not in hand follows from the same pointer position and is let go when its leader is
 * released. SetLinked swaps both knob images and restarts a drag that is under way. Link
 * rectangles are kept in desk coordinates and shifted by the scroll position before they are
 * invalidated.
 */
#include "desk/CCrossFader.h"

#include "desk/CCross1Fader.h"
#include "platform/CDC.h"
#include "platform/CDeskView.h"
#include "platform/CGdiObjects.h"

namespace {
// Knob images: rest and grabbed, for lever A and lever B, unlinked and linked.
constexpr UINT kKnobA = 134, kKnobAGrabbed = 137, kKnobB = 138, kKnobBGrabbed = 141;
constexpr UINT kLinkedA = 135, kLinkedAGrabbed = 136, kLinkedB = 139, kLinkedBGrabbed = 140;

struct ScaleLabel
{
    const char* text;
    CRect rect;
    UINT align;
};
// Lever A reads 0 at the bottom, lever B 0 at the top.
constexpr ScaleLabel kScale[] = {
    {"0", CRect(1036, 531, 1066, 561), DT_RIGHT},   {"50", CRect(1036, 406, 1066, 436), DT_RIGHT},
    {"100", CRect(1036, 281, 1066, 311), DT_RIGHT}, {"0", CRect(1166, 281, 1196, 311), DT_LEFT},
    {"50", CRect(1166, 406, 1196, 436), DT_LEFT},   {"100", CRect(1164, 531, 1194, 561), DT_LEFT},
};
}  // namespace

void CCrossFader::Draw(CDC* pDC)
{
    for (CCross1Fader* pLever : m_pLevers) {
        if (pLever)
            pLever->Draw(pDC);
    }
    CFont font;
    // The size is in tenths of a point, so 100 gives a 10-point font; the old font is put back
    // after the labels.
    font.CreatePointFont(100, QString());
    CFont* pOldFont = pDC->SelectObject(&font);
    pDC->SetTextColor(RGB(127, 127, 127));
    pDC->SetBkColor(RGB(63, 63, 63));
    for (const ScaleLabel& label : kScale)
        pDC->DrawText(QString::fromLatin1(label.text), label.rect, label.align | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(pOldFont);

    if (m_bLinked) {
        CRect rc;
        pDC->FillSolidRect(GetLinkRect(rc), RGB(191, 191, 191));
    }
}

// rcOldLink is expected from GetLinkRect before the change, in desk coordinates; the union of the
// old and new bars is repainted in window coordinates.
void CCrossFader::InvalidateLink(CRect rcOldLink)
{
    if (!m_pView)
        return;
    CRect rcNew;
    GetLinkRect(rcNew);
    CRect rc;
    rc.UnionRect(rcOldLink, rcNew);
    const CPoint pt = m_pView->GetScrollPosition();
    rc.OffsetRect(-pt.x, -pt.y);
    m_pView->InvalidateRect(rc, false);
}

void CCrossFader::SetLinked(bool bLinked)
{
    if (bLinked == m_bLinked)
        return;
    m_bLinked = bLinked;
    CCross1Fader* pA = m_pLevers[0];
    CCross1Fader* pB = m_pLevers[1];
    if (!pA || !pB)
        return;

    CRect rcA, rcB;
    if (bLinked) {
        pA->SetKnobBitmap(kLinkedA);
        pA->SetGrabbedKnobBitmap(kLinkedAGrabbed);
        pB->SetKnobBitmap(kLinkedB);
        pB->SetGrabbedKnobBitmap(kLinkedBGrabbed);
        // The larger knobs, so that the old small ones are covered too.
        pA->GetKnobRect(rcA);
        pB->GetKnobRect(rcB);
        // Linked in the middle of a drag: both levers start again from where
        // the pointer is now, so neither jumps.
        const CPoint pt = m_pView ? m_pView->GetCursorClientPos() : CPoint();
        // SetGrabbed(true) on a lever already held resets its start level and grab height to the
        // pointer now. The cross-fader is already marked held, so OnLeverGrab ignores that call,
        // and the partner is set following here instead. Without a view the pointer is taken as
        // (0, 0).
        if (pA->IsGrabbed()) {
            pA->SetGrabbed(true, pt.x, pt.y);
            pB->SetFollowing(true, pt.x, pt.y);
        } else if (pB->IsGrabbed()) {
            pB->SetGrabbed(true, pt.x, pt.y);
            pA->SetFollowing(true, pt.x, pt.y);
        }
    } else {
        // Read before the images change: the linked knobs are the larger ones, so their rectangles
        // cover what must be cleared.
        pA->GetKnobRect(rcA);
        pB->GetKnobRect(rcB);
        pA->SetKnobBitmap(kKnobA);
        pA->SetGrabbedKnobBitmap(kKnobAGrabbed);
        pB->SetKnobBitmap(kKnobB);
        pB->SetGrabbedKnobBitmap(kKnobBGrabbed);
        // The follower stops where it is; a grabbed lever stays in hand.
        for (CCross1Fader* pLever : m_pLevers) {
            if (pLever->IsFollowing())
                pLever->SetFollowing(false, 0, 0);
        }
    }
    if (m_pView) {
        m_pView->InvalidateRect(rcA, false);
        m_pView->InvalidateRect(rcB, false);
        CRect rcLink;
        GetLinkRect(rcLink);
        const CPoint pt = m_pView->GetScrollPosition();
        rcLink.OffsetRect(-pt.x, -pt.y);
        m_pView->InvalidateRect(rcLink, false);
    }
}

bool CCrossFader::IsLinked()
{
    return m_bLinked;
}

void CCrossFader::SetLever(int nIndex, CCross1Fader* pLever)
{
    if (nIndex == 0 || nIndex == 1)
        m_pLevers[nIndex] = pLever;
}

void CCrossFader::OnLeverGrab(bool bGrabbed, int x, int y)
{
    // A repeated report of the same state changes nothing; the held flag is tracked even while
    // unlinked.
    if (bGrabbed == m_bLeverHeld)
        return;
    m_bLeverHeld = bGrabbed;
    if (!m_bLinked)
        return;
    CCross1Fader* pA = m_pLevers[0];
    CCross1Fader* pB = m_pLevers[1];
    if (!pA || !pB)
        return;
    CRect rc;
    if (bGrabbed) {
        // The follower is whichever lever is not grabbed. It starts from the same x and y as the
        // leader, so both move by the same displacement.
        CCross1Fader* pFollower = pA->IsGrabbed() ? pB : pB->IsGrabbed() ? pA : nullptr;
        if (pFollower) {
            pFollower->SetFollowing(true, x, y);
            if (m_pView)
                m_pView->InvalidateRect(pFollower->GetKnobRect(rc), false);
        }
    } else {
        CCross1Fader* pFollower = pA->IsFollowing() ? pA : pB->IsFollowing() ? pB : nullptr;
        if (pFollower) {
            pFollower->SetFollowing(false, 0, 0);
            if (m_pView)
                m_pView->InvalidateRect(pFollower->GetKnobRect(rc), false);
        }
    }
}

void CCrossFader::SetView(CDeskView* pView)
{
    m_pView = pView;
}

CRect& CCrossFader::GetLinkRect(CRect& rc)
{
    rc = CRect();
    CCross1Fader* pA = m_pLevers[0];
    CCross1Fader* pB = m_pLevers[1];
    if (!pA || !pB)
        return rc;
    CRect rcA, rcB;
    pA->GetKnobRect(rcA);
    pB->GetKnobRect(rcB);
    // Example: knob centres at 300 on A and 420 on B give a bar from A's right edge to B's left
    // edge, spanning rows 300 to 420 and overlapping each knob by one pixel.
    const int nCentreA = (rcA.top + rcA.bottom) / 2;
    const int nCentreB = (rcB.top + rcB.bottom) / 2;
    rc.SetRect(rcA.right - 1, nCentreA < nCentreB ? nCentreA : nCentreB, rcB.left + 1,
               nCentreA < nCentreB ? nCentreB : nCentreA);
    // Knob rectangles are in window coordinates; adding the scroll position returns the bar in
    // desk coordinates, which is why callers subtract it again before invalidating.
    if (m_pView)
        rc.OffsetRect(m_pView->GetScrollPosition());
    return rc;
}
