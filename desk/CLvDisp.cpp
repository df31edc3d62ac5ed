#include "desk/CLvDisp.h"

#include "platform/CDC.h"
#include "platform/CGdiObjects.h"

void CLvDisp::Draw(CDC* pDC)
{
    pDC->SetTextColor(m_crText);
    pDC->SetBkColor(m_crBk);
    CFont font;
    font.CreatePointFont(m_nFontSize, QString());
    CFont* pOldFont = pDC->SelectObject(&font);
    pDC->DrawText(GetLevelText(m_nLevel), m_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(pOldFont);
}

void CLvDisp::SetRect(int l, int t, int r, int b)
{
    m_rect.SetRect(l, t, r, b);
}

void CLvDisp::SetLevel(BYTE nLevel)
{
    m_nLevel = nLevel;
}

void CLvDisp::SetView(CDeskView* pView)
{
    m_pView = pView;
}

BYTE CLvDisp::GetLevel()
{
    return m_nLevel;
}

QString CLvDisp::GetLevelText(BYTE nLevel) const
{
    const int nPercent = nLevel * 100 / 255;
    if (nPercent == 0)
        return m_strZero;
    if (nPercent == 100)
        return m_strFull;
    const QString strNumber = QString::number(nPercent);
    if (nPercent >= 10)
        return strNumber;
    // The small format is ours, never typed by the user; still, only "%d" is
    // substituted, so a stray '%' can never read a missing argument.
    QString str = m_strSmallFormat;
    const qsizetype at = str.indexOf(QStringLiteral("%d"));
    if (at >= 0)
        str.replace(at, 2, strNumber);
    return str;
}
