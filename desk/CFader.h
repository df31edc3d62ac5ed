#pragma once
// The on-screen slider: a vertical track with tick marks, a black slot and a
// bitmap knob, holding one level 0-255. It knows its geometry and draws
// itself; the console feeds it the pointer.
#include "platform/CGdiObjects.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/KalvoTypes.h"

class CDC;
class CDeskView;

class CFader : public CObject
{
public:
    virtual CRect& GetKnobRect(CRect& rc);
    virtual void SetGeometry(int x, int y, int nTravel, int nWidth, int nHeight);
    virtual void SetView(CDeskView* pView);
    virtual BYTE GetLevel();
    virtual bool IsGrabbed();
    virtual void SetGrabbed(bool bGrabbed, int x, int y);
    virtual void SetKnobBitmap(UINT nID);
    virtual void SetGrabbedKnobBitmap(UINT nID);
    virtual void Draw(CDC* pDC);
    // Puts the knob at nLevel (clamped to 0..255) as a drag would, with the
    // same repaint, for inputs other than the pointer.
    virtual void MoveTo(int nLevel);

    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    int GetTravel() const { return m_nTravel; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetKnobOffset() const { return m_nKnobOffset; }
    UINT GetKnobBitmap() const { return m_nKnobBitmap; }
    UINT GetGrabbedKnobBitmap() const { return m_nGrabbedKnobBitmap; }
    bool IsReversed() const { return m_bReversed; }

    CDeskView* m_pView = nullptr;
    BYTE m_nLevel = 0;
    int m_nX = 0;
    int m_nY = 0;
    int m_nTravel = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nKnobOffset = 0;
    UINT m_nKnobBitmap = 0;
    UINT m_nGrabbedKnobBitmap = 0;
    int m_nKnobWidth = 0;
    int m_nKnobHeight = 0;
    bool m_bReversed = false;
    bool m_bGrabbed = false;

protected:
    // Track, slot and knob; bGrabbedLook picks the grabbed knob image.
    void DrawFader(CDC* pDC, bool bGrabbedLook);
    // Moves the knob to nLevel clamped to 0..255 and repaints the union of
    // the knob's old and new places.
    void MoveKnob(long long nLevel);
    // Invalidates a window rectangle of the view, if there is a view.
    void Invalidate(const CRect& rc, bool bErase);
    int ScrollY() const;

    CBitmap m_bmKnob;
    CBitmap m_bmGrabbedKnob;
};
