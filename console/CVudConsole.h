#pragma once
// The whole desk: it creates, places, wires and owns every element, keeps
// them in lists of fixed order (the show file and the patch window rely on
// that order), paints them and turns pointer, touch and key events into play.
//
// The one door: every change of the desk's playing state, whichever input
// asks (the pointer, touch, keys, the control layer for the wheel, the GO
// fade and the remote inputs, a show loaded), goes through SetFader,
// MoveLevers / MoveLever, SelectRow, SetLinked and LoadFaderLevels. They
// mark the show modified where a drag does, move the knobs with their
// repaint, mix again and tell the observers.
//
// Hands: the mouse is one hand, each touch point another. A hand takes the
// knob it is put on (a preset fader or a lever; a lever's linked partner
// comes along) and moves it until it is lifted; a knob in one hand is not
// taken by another. Only the mouse sweeps along a row.
#include "platform/CDeskTarget.h"
#include "platform/CArray.h"
#include "platform/CObject.h"
#include "platform/CPoint.h"
#include "platform/KalvoTypes.h"

#include <map>
#include <vector>

class CCrossFader;
class CCross1Fader;
class CVud;
class CVudLamp;
class CChanModule;
class CVudFader;
class CChanLvDisp;
class CChanNameDisp;
class CVudButton;
class COutChan;
class CInChan;
class CMyEdit;
class CDC;
class CConsoleView;
class CDeskObserver;
class QKeyEvent;
class QWidget;

// Pointer key flags and key codes as the desk receives them.
enum : UINT { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008 };
enum : UINT { VK_TAB = 0x09, VK_ESCAPE = 0x1B, VK_F1 = 0x70 };
// Key flag: the key was already down (auto-repeat).
constexpr UINT KF_REPEAT_PREVIOUS = 0x4000;

class CVudConsole : public CObject
{
public:
    CVudConsole();
    ~CVudConsole() override;

    virtual void Build(CConsoleView* pView);
    virtual void Draw(CDC* pDC);
    virtual void OnLButtonDown(UINT nFlags, int x, int y);
    virtual void OnLButtonUp(UINT nFlags, int x, int y);
    virtual void OnLButtonDblClk(UINT nFlags, int x, int y);
    virtual void OnMouseMove(UINT nFlags, int x, int y);
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void CreateNameEdits();
    // Key pre-filter for the view and its name boxes. Returns true when the
    // key must go to the view's own key handling instead of pTarget (TAB and
    // F1); the caller then hands it to OnKeyDown and lets pTarget not see it.
    virtual bool PreTranslateMessage(QWidget* pTarget, QKeyEvent* pEvent, CConsoleView* pView);
    virtual void OnNameEdited(CMyEdit* pEdit);
    virtual void OnEditCut(CConsoleView* pView);
    virtual void OnEditCopy(CConsoleView* pView);
    virtual void OnEditPaste(CConsoleView* pView);
    virtual void OnEditUndo(CConsoleView* pView);

    // Channel levels from the levers and faders: all 24, or one channel.
    void UpdateAllLevels();
    void UpdateLevel(int nChannel);
    // Strips nFirst..nLast from the levers' levels and selected rows.
    void UpdateChannels(int nFirst, int nLast);
    // The name box that has the keyboard focus, or -1.
    int FocusedNameIndex() const;

    // ---- the one door (rows 1..3, channels 1..24, levers 0 = A, 1 = B,
    // levels 0..255; a call out of range changes nothing) ----
    // A preset fader to nLevel; marks the show modified, as every drag step does.
    void SetFader(int nRow, int nChannel, int nLevel);
    // Both levers at once, each as a drag puts it; kKeep leaves one where it is.
    static constexpr int kKeep = -1;
    void MoveLevers(int nLevelA, int nLevelB);
    // One lever as a hand moves it: linked, the partner follows by the same
    // displacement on screen (lever B's scale runs the other way).
    void MoveLever(int nLever, int nLevel);
    // The preset row a lever plays (0 = OFF).
    void SelectRow(int nLever, int nRow);
    void SetLinked(bool bLinked);
    // The show's fader levels in list order (row 1 channels 1..24, then rows
    // 2 and 3), put in place without repaint and without marking the show.
    void LoadFaderLevels(const BYTE* pLevels, int nCount);

    void AddObserver(CDeskObserver* pObserver);
    void RemoveObserver(CDeskObserver* pObserver);

    // ---- what the desk holds now (-1 out of range) ----
    int GetFader(int nRow, int nChannel) const;
    int GetLever(int nLever) const;
    int GetSelectedRow(int nLever) const;
    bool IsLinked() const;
    // Lever B's level 0 is at the top.
    bool IsLeverReversed(int nLever) const;
    // The mixed level of a channel (before the patch and the master).
    int GetChannelLevel(int nChannel) const;
    // A hand holds a lever (or its linked partner follows one).
    bool IsLeverHeld() const;

    // What is at a point of the view's window (client coordinates, as the
    // pointer handlers get them): knobs first, then row buttons, lamps, the
    // master section's parts, and last the columns of faders and levers.
    CDeskTarget HitTest(int x, int y) const;

    // ---- touch: each point (nId, as the window system numbers it) is a
    // hand of its own. A tap on a row button or a lamp is a click; a lamp
    // shows its row's values while the finger stays on it. ----
    void OnTouchBegin(int nId, int x, int y);
    void OnTouchMove(int nId, int x, int y);
    void OnTouchEnd(int nId);
    // The window system took the touches away: every finger is lifted.
    void OnTouchCancel();

    CConsoleView* m_pView = nullptr;
    int m_nChannels = 0;
    int m_nRows = 0;
    int m_nPitch = 0;
    int m_nFaderHeight = 0;
    int m_nFaderTravel = 0;
    int m_nInChannels = 0;
    int m_nDimmers = 0;
    int m_nRowGap = 0;
    int m_nMarginX = 0;
    int m_nMarginY = 0;
    int m_nCrossWidth = 0;
    int m_nNameHeight = 0;
    int m_nLeverKnobWidth = 0;
    int m_nGroup = 0;

    CCrossFader* m_pCrossFader = nullptr;
    CArray<CCross1Fader*> m_aLevers;
    CArray<CVud*> m_aRows;
    CArray<CVudLamp*> m_aLamps;
    CArray<CChanModule*> m_aStrips;
    CArray<CVudFader*> m_aFaders;
    CArray<CChanLvDisp*> m_aLevelDisps;
    CArray<CChanNameDisp*> m_aNameDisps;
    CArray<CVudButton*> m_aButtons;
    CArray<COutChan*> m_aOutChans;
    CArray<CInChan*> m_aInChans;

    // Derived positions of the layout.
    int ColumnCentre(int nChannel) const { return m_nPitch * nChannel - m_nPitch / 2 + m_nMarginX; }
    int RowCentre(int nRow) const
    {
        return (m_nFaderHeight + m_nRowGap) * (4 - nRow) + m_nMarginY - m_nFaderHeight / 2;
    }
    int CrossCentre() const { return m_nChannels * m_nPitch + m_nCrossWidth / 2 + 2 * m_nMarginX; }
    int NameLeft(int nChannel) const { return m_nPitch * (nChannel - 1) + m_nMarginX; }
    int NameTop() const { return (m_nRowGap + m_nFaderHeight + 8) * 3 + m_nMarginY; }
    int NameHeight() const { return m_nNameHeight - 21; }
    int LeftLampX() const { return m_nMarginX / 2; }
    int RightLampX() const { return m_nChannels * m_nPitch + 3 * m_nMarginX / 2; }

    // The fourteen dimension members, set first by Build.
    void SetDimensions();

private:
    static constexpr int kMouse = 0;
    static constexpr int kNoHand = -1;
    static int TouchHand(int nId) { return nId + 1; }
    // Whether something owned by nOwner (held or not) is in nHand: the
    // mouse also has what is held but was taken by no hand (set directly).
    static bool InHand(int nHand, int nOwner, bool bHeld)
    {
        return nOwner == nHand || (nHand == kMouse && nOwner == kNoHand && bHeld);
    }

    CVudFader* FaderOf(int nRow, int nChannel) const;
    CCross1Fader* LeverOf(int nLever) const;
    // A press of a hand at a window point, a drag of its knobs to it, and
    // the hand lifted.
    void Press(int nHand, int x, int y);
    void Drag(int nHand, int x, int y);
    void Release(int nHand);
    void GrabFader(int nHand, INT_PTR nIndex);
    void GrabLever(int nHand, int nLever, int x, int y);
    void ShowValues(int nHand, int nRow);
    // Which hand a linked follower belongs to, after the cross-fader changed
    // who follows whom.
    void SyncLeverHands();
    // Observers hear a lever taken or let go.
    void TellHeld();

    std::vector<CDeskObserver*> m_arrObservers;
    // The hand holding each preset fader (list order), each lever, and
    // showing each row's values (rows 0..3); kNoHand when none.
    std::vector<int> m_arrFaderHand;
    int m_nLeverHand[2] = {kNoHand, kNoHand};
    int m_nShowHand[4] = {kNoHand, kNoHand, kNoHand, kNoHand};
    // Where each hand was last, for re-anchoring its lever when the levers
    // are linked during a drag.
    std::map<int, CPoint> m_mapHandAt;
    bool m_bToldHeld = false;
};
