#pragma once
// The frame of the patch window. A show has at most one: opening it again
// brings the open one forward.
#include "platform/CObject.h"

#include <QMainWindow>

class CKalvoCFDoc;
class CPatchView;
class QAction;

class CPatchFrame : public QMainWindow, public CObject
{
    Q_OBJECT
public:
    static constexpr int ID_FILE_CLOSE = 32775;

    // Brings the show's patch window forward (restored if minimised), or
    // opens one, filled from the show's patch; it belongs to the main window
    // (when given) and closes with it. Null when there is no show.
    static CPatchFrame* Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CPatchFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow);
    ~CPatchFrame() override;

    CPatchView* GetView() const { return m_pView; }
    QAction* GetCloseAction() const { return m_pCloseAction; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void UpdateTitle();

    CKalvoCFDoc* m_pDocument;
    CPatchView* m_pView;
    QAction* m_pCloseAction;
};
