#pragma once
// One channel strip: the channel's fader in each preset row, its level and
// name displays, and the rule that turns lever levels and row levels into the
// channel's output level.
#include "platform/CArray.h"
#include "platform/CObject.h"
#include "platform/KalvoTypes.h"

class CChanLvDisp;
class CChanNameDisp;
class CDC;
class CVudFader;

class CChanModule : public CObject
{
public:
    virtual BYTE Mix(BYTE nLevelA, BYTE nLevelB, int nRowA, int nRowB);
    virtual void SetFader(int nRow, CVudFader* pFader);
    virtual void SetLevel(BYTE nLevel);
    virtual void SetRowCount(int nRows);
    // The gap between the console's preset rows, which the strip paints.
    virtual void SetRowGap(int nRowGap);
    virtual void SetLevelDisplay(CChanLvDisp* pDisp);
    virtual void SetNameDisplay(CChanNameDisp* pDisp);
    virtual void Draw(CDC* pDC);
    virtual BYTE GetLevel();

    // The fader of row nRow (1-based), or null.
    CVudFader* GetFader(int nRow) const;
    CChanLvDisp* GetLevelDisplay() const { return m_pLevelDisp; }
    CChanNameDisp* GetNameDisplay() const { return m_pNameDisp; }

    int m_nRowGap = 0;
    CArray<CVudFader*> m_aFaders;
    CChanLvDisp* m_pLevelDisp = nullptr;
    CChanNameDisp* m_pNameDisp = nullptr;

private:
    BYTE RowLevel(int nRow) const;
};
