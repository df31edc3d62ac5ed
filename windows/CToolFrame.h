#pragma once
// A tool window on the show (patch window, monitor): its own menu
// "ファイル(&F)" → "閉じる", a caption of its name and the show's title, and
// it closes with the main window it belongs to.
#include "platform/CObject.h"

#include <QMainWindow>
#include <QString>

class CKalvoCFDoc;
class QAction;

class CToolFrame : public QMainWindow, public CObject
{
    Q_OBJECT
public:
    static constexpr int ID_FILE_CLOSE = 32775;

    QAction* GetCloseAction() const { return m_pCloseAction; }

protected:
    CToolFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow, const QString& strName);
    ~CToolFrame() override;

    // Puts the view in the frame and makes the frame as large as the view's
    // scroll size without scroll bars; on a smaller screen, as large as the
    // area drawn smaller to fit it.
    void SetView(QWidget* pView, QSize sizeScroll);
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // What the caption says before the show's title (the window's name).
    void SetName(const QString& strName);

    CKalvoCFDoc* m_pDocument;

private:
    void UpdateTitle();

    QString m_strName;
    QAction* m_pCloseAction;
};
