#include "desk/CChanModule.h"

#include "desk/CChanLvDisp.h"
#include "desk/CVud.h"
#include "desk/CVudFader.h"
#include "platform/CDC.h"
#include "platform/CGdiObjects.h"

CVudFader* CChanModule::GetFader(int nRow) const
{
    if (nRow < 1 || nRow > m_aFaders.GetSize())
        return nullptr;
    return m_aFaders[nRow - 1];
}

BYTE CChanModule::RowLevel(int nRow) const
{
    // A row the strip does not have counts as OFF.
    CVudFader* pFader = GetFader(nRow);
    return pFader ? pFader->GetLevel() : 0;
}

BYTE CChanModule::Mix(BYTE nLevelA, BYTE nLevelB, int nRowA, int nRowB)
{
    const int A = nLevelA;
    const int B = nLevelB;
    const int lvA = RowLevel(nRowA);
    const int lvB = RowLevel(nRowB);
    int nResult;
    if (A + B <= 255) {
        // Each lever brings its own row in proportion; the products are
        // truncated one by one.
        nResult = B * lvB / 255 + A * lvA / 255;
    } else if (lvA >= lvB) {
        // Overlap: start from the lower row level and climb toward the higher
        // one with the lever of the higher row, so a cross-fade never dips.
        nResult = lvB + A * (lvA - lvB) / 255;
    } else {
        nResult = lvA + B * (lvB - lvA) / 255;
    }
    return static_cast<BYTE>(nResult);
}

void CChanModule::SetFader(int nRow, CVudFader* pFader)
{
    if (nRow < 1 || nRow > m_aFaders.GetSize())
        return;
    m_aFaders[nRow - 1] = pFader;
}

void CChanModule::SetLevel(BYTE nLevel)
{
    if (m_pLevelDisp)
        m_pLevelDisp->SetLevel(nLevel);
}

void CChanModule::SetRowCount(int nRows)
{
    m_aFaders.SetSize(nRows < 0 ? 0 : nRows);
}

void CChanModule::SetRowGap(int nRowGap)
{
    m_nRowGap = nRowGap;
}

void CChanModule::SetLevelDisplay(CChanLvDisp* pDisp)
{
    m_pLevelDisp = pDisp;
}

void CChanModule::SetNameDisplay(CChanNameDisp* pDisp)
{
    m_pNameDisp = pDisp;
}

void CChanModule::Draw(CDC* pDC)
{
    if (m_pLevelDisp)
        m_pLevelDisp->Draw(pDC);

    CFont font;
    font.CreatePointFont(90, QString());
    CFont* pOldFont = pDC->SelectObject(&font);
    const int nRowGap = m_nRowGap;
    const INT_PTR nSlots = m_aFaders.GetSize();
    for (INT_PTR s = 0; s < nSlots; ++s) {
        CVudFader* pFader = m_aFaders[s];
        if (!pFader)
            continue;
        const int x = pFader->GetX();
        const int y = pFader->GetY();
        const int w = pFader->GetWidth();
        const int h = pFader->GetHeight();
        // The numbers are drawn clipped to their boxes: one outside the damage is not made at all.
        const CRect rcNumber(x - w / 2, y - h / 2 - nRowGap, x + w / 2, y - h / 2);
        const CRect rcBox(x - w / 2, y + h / 2 + 6, x + w / 2, y + h / 2 + 24);
        const bool bNumber = pDC->RectVisible(rcNumber);
        const bool bBox = s == 0 && pDC->RectVisible(rcBox);
        const QString strNumber = bNumber || bBox ? QString::number(pFader->GetChannel()) : QString();
        pDC->SetTextColor(RGB(127, 127, 127));
        pDC->SetBkColor(RGB(63, 63, 63));
        if (bNumber)
            pDC->DrawText(strNumber, rcNumber, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (s == 0) {
            // The bottom row also gets the channel number in a white box.
            pDC->SetTextColor(RGB(0, 0, 0));
            pDC->SetBkColor(RGB(255, 255, 255));
        }
        if (bBox) {
            CPen pen(PS_SOLID, 1, RGB(127, 127, 191));
            CBrush brush(RGB(255, 255, 255));
            CFont boxFont;
            boxFont.CreatePointFont(120, QString());
            CPen* pOldPen = pDC->SelectObject(&pen);
            CBrush* pOldBrush = pDC->SelectObject(&brush);
            pDC->Rectangle(rcBox);
            CFont* pPrevFont = pDC->SelectObject(&boxFont);
            pDC->DrawText(strNumber, rcBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            pDC->SelectObject(pPrevFont);
            pDC->SelectObject(pOldBrush);
            pDC->SelectObject(pOldPen);
        }
    }
    pDC->SelectObject(pOldFont);

    for (INT_PTR s = 0; s < nSlots; ++s) {
        CVudFader* pFader = m_aFaders[s];
        if (!pFader)
            continue;
        pFader->Draw(pDC);
        CVud* pRow = pFader->GetRow();
        if (pFader->IsGrabbed() || (pRow && pRow->IsShowingValues()))
            pFader->DrawValue(pDC);
    }
}

BYTE CChanModule::GetLevel()
{
    return m_pLevelDisp ? m_pLevelDisp->GetLevel() : 0;
}
