#pragma once
// The frame of the patch window. A show has at most one: opening it again
// brings the open one forward.
#include "windows/CToolFrame.h"

class CKalvoCFDoc;
class CPatchView;

class CPatchFrame : public CToolFrame
{
    Q_OBJECT
public:
    // Brings the show's patch window forward (restored if minimised), or
    // opens one, filled from the show's patch; it belongs to the main window
    // (when given) and closes with it. Null when there is no show.
    static CPatchFrame* Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CPatchFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CPatchView* GetView() const { return m_pView; }

private:
    CPatchView* m_pView;
};
