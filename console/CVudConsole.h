#pragma once
// The whole desk: it creates, places, wires and owns every element, keeps
// them in lists of fixed order (the show file and the patch window rely on
// that order), paints them and turns pointer and key events into play.
#include "platform/CArray.h"
#include "platform/CObject.h"
#include "platform/KalvoTypes.h"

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
};
