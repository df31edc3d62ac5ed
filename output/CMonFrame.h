#pragma once
// The frame of one input/output monitor. Every Monitor command opens another
// one; they all show the same frames.
#include "output/CToolFrame.h"

class CKalvoCFDoc;
class CMonView;

class CMonFrame : public CToolFrame
{
    Q_OBJECT
public:
    // Opens a new monitor on the show, shown and running; it belongs to the
    // main window (when given) and closes with it. Null when there is no show.
    static CMonFrame* Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CMonFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CMonView* GetView() const { return m_pView; }

private:
    CMonView* m_pView;
};
