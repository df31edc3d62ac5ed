#pragma once
// The master section, drawn in the desk's style to the right of the
// cross-fader: grand master fader and its level, blackout button (red while
// on), GO button (green running, amber paused, red while refused because a
// lever is held; its arrow says which way the next GO moves the knobs), the
// fade time, the fade's progress and the row the next GO brings on stage. It draws only inside its own strip, so the desk beside it is
// untouched; it changes nothing itself but asks the control layer, and
// repaints what the control layer reports.
#include "console/CMasterLayout.h"
#include "desk/CLvDisp.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "platform/CRect.h"

class CDC;
class CDeskControl;
class CDeskView;

class CMasterSection
{
public:
    static constexpr int kLeft = CMasterLayout::kLeft;
    static constexpr int kWidth = CMasterLayout::kWidth;
    enum EPart { NONE, MASTER, BLACKOUT, GO, FADE_TIME };

    CMasterSection(CDeskControl* pControl, CDeskView* pView);
    ~CMasterSection();
    CMasterSection(const CMasterSection&) = delete;
    CMasterSection& operator=(const CMasterSection&) = delete;

    // Paints the section at desk coordinates.
    void Draw(CDC& dc);
    // The part at a desk point (the master's whole fader column counts).
    EPart HitTest(int xDesk, int yDesk) const;

    // Pointer in window coordinates, as the desk gets it. A press returns the
    // part it hit (FADE_TIME: the view asks for a typed time).
    EPart OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp();
    bool IsGrabbed() { return m_fader.IsGrabbed(); }
    // Wheel over the master (a level per notch, ten when bCoarse) or the
    // fade time (0.1 s per notch, 1 s when bCoarse). False elsewhere.
    bool OnWheel(int xDesk, int yDesk, int nNotches, bool bCoarse);

    // What the GO button and the line below the fade time say now.
    QString GetGoText() const { return m_go.GetText(); }
    QString GetNextText() const { return m_strNext; }

    // Desk rectangles of the parts, for tests and the view.
    CRect GetRect() const;
    CRect GetPartRect(EPart nPart) const;

private:
    void Invalidate(const CRect& rcDesk);
    void OnControlChange(int nKind);
    // The GO button's text and the line below the fade time, from where the
    // next GO goes; repaints them when they changed (always with bForce).
    void UpdateGoTarget(bool bForce);
    QString GoText() const;
    QString NextText() const;

    CDeskControl* m_pControl;
    CDeskView* m_pView;
    int m_nListener = 0;
    CVudFader m_fader;
    CLvDisp m_level;
    CVudLamp m_blackout;
    CVudLamp m_go;
    QString m_strNext;  // where the next GO goes, as shown
};
