#pragma once
// A level 0-255 shown as a percentage in a fixed rectangle of the desk.
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/KalvoTypes.h"

#include <QString>

class CDC;
class CDeskView;

class CLvDisp : public CObject
{
public:
    virtual void Draw(CDC* pDC);
    virtual void SetRect(int l, int t, int r, int b);
    virtual void SetLevel(BYTE nLevel);
    virtual void SetView(CDeskView* pView);
    virtual BYTE GetLevel();

    // The text shown for a level with this display's look.
    QString GetLevelText(BYTE nLevel) const;

    // The look, set by the owner after creation.
    void SetZeroText(const QString& str) { m_strZero = str; }
    void SetFullText(const QString& str) { m_strFull = str; }
    void SetSmallFormat(const QString& str) { m_strSmallFormat = str; }
    void SetFontSize(int nTenths) { m_nFontSize = nTenths; }
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    void SetBkColor(COLORREF cr) { m_crBk = cr; }
    const CRect& GetRect() const { return m_rect; }

    CDeskView* m_pView = nullptr;
    BYTE m_nLevel = 0;
    CRect m_rect;
    QString m_strZero = QStringLiteral("0");
    QString m_strFull = QStringLiteral("FF");
    // "%d" stands for the percentage; used for 1-9 %.
    QString m_strSmallFormat = QStringLiteral("%d");
    int m_nFontSize = 90;
    COLORREF m_crText = RGB(255, 255, 255);
    COLORREF m_crBk = RGB(0, 0, 0);
};
