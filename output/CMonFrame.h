#pragma once
// The frame of one input/output monitor. Every Monitor command opens another
// one; they all show the same frames.
#include "platform/CObject.h"

#include <QMainWindow>

class CKalvoCFDoc;
class CMonView;
class QAction;

class CMonFrame : public QMainWindow, public CObject
{
    Q_OBJECT
public:
    static constexpr int ID_FILE_CLOSE = 32775;

    // Opens a new monitor on the show, shown and running; it belongs to the
    // main window (when given) and closes with it. Null when there is no show.
    static CMonFrame* Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CMonFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow);
    ~CMonFrame() override;

    CMonView* GetView() const { return m_pView; }
    QAction* GetCloseAction() const { return m_pCloseAction; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void UpdateTitle();

    CKalvoCFDoc* m_pDocument;
    CMonView* m_pView;
    QAction* m_pCloseAction;
};
