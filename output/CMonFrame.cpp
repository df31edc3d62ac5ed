/*
 * Builds and shows monitor windows, each a tool frame with one monitor view whose timer starts
 * before the window appears.
 */
#include "output/CMonFrame.h"

#include "output/CMonView.h"
#include "show/CKalvoCFDoc.h"


CMonFrame* CMonFrame::Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
{
    if (!pDoc)
        return nullptr;
    auto* pFrame = new CMonFrame(pDoc, pMainWindow);
    pFrame->m_pView->OnInitialUpdate();
    pFrame->show();
    return pFrame;
}

CMonFrame::CMonFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
    : CToolFrame(pDoc, pMainWindow, tr("入出力モニタ"))
{
    m_pView = new CMonView(pDoc, this);
    // The frame sizes itself around the monitor's whole painted area.
    SetView(m_pView, QSize(CMonView::CX_SCROLL, CMonView::CY_SCROLL));
}
