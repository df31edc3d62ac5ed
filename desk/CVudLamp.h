#pragma once
// A numbered lamp beside a preset row (and, as CVudButton, a row button of a
// lever). Its colour says where the row stands: grey unassigned, green ready
// (lever at 0), red on stage, amber when both levers hold it and one is up.
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/KalvoTypes.h"

#include <QString>

class CDC;
class CDeskView;

class CVudLamp : public CObject
{
public:
    enum { STATE_OFF = 0, STATE_READY = 1, STATE_LIVE = 2, STATE_MIXED = 3, STATE_COUNT = 4 };

    virtual void SetView(CDeskView* pView);
    virtual void SetState(int nState);
    virtual int GetState();
    virtual void SetText(const QString& strText);
    virtual void Draw(CDC* pDC);
    virtual int GetNumber();
    virtual void SetNumber(int nNumber);
    virtual void SetGeometry(int x, int y, int nWidth, int nHeight);
    virtual CRect& GetRect(CRect& rc);

    QString GetText() const { return m_strText; }

    CDeskView* m_pView = nullptr;
    int m_nNumber = 0;
    int m_nState = 0;
    COLORREF m_crColors[STATE_COUNT] = {
        RGB(127, 127, 127), RGB(0, 200, 0), RGB(255, 0, 0), RGB(255, 200, 0)};
    QString m_strText;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
