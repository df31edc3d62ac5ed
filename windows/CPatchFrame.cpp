/*
 * Opens the show's patch window, or brings its open one forward, with the frame sized to the
 * patch's painted area.
 */
#include "windows/CPatchFrame.h"

#include "windows/CPatchView.h"
#include "show/CKalvoCFDoc.h"


CPatchFrame* CPatchFrame::Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
{
    if (!pDoc)
        return nullptr;
    if (CPatchView* pOpen = CPatchView::FindOpen(pDoc)) {
        QWidget* pWindow = pOpen->window();
        // Clearing only the minimised bit restores the window and keeps any other state, such as
        // maximised.
        pWindow->setWindowState(pWindow->windowState() & ~Qt::WindowMinimized);
        pWindow->show();
        pWindow->raise();
        pWindow->activateWindow();
        return qobject_cast<CPatchFrame*>(pWindow);
    }
    auto* pFrame = new CPatchFrame(pDoc, pMainWindow);
    // Fills the boxes from the show's patch and starts the timer that keeps them in step.
    pFrame->m_pView->OnInitialUpdate();
    pFrame->show();
    return pFrame;
}

CPatchFrame::CPatchFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
    : CToolFrame(pDoc, pMainWindow, tr("パッチ"))
{
    m_pView = new CPatchView(pDoc, this);
    SetView(m_pView, QSize(CPatchView::CX_SCROLL, CPatchView::CY_SCROLL));
}
