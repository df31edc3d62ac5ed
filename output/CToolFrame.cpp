/*
 * Gives tool windows a shared frame: a File menu whose action closes the window, deletion on
 * close, a title made of the tool's name and the show's title, and closing together with the main
 * window. A subclass builds its view and passes it to SetView, which makes it the central widget
 * and sizes the frame to the view's scroll area.
 */
#include "output/CToolFrame.h"

#include "show/CKalvoCFDoc.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

CToolFrame::CToolFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow, const QString& strName)
    : QMainWindow(pMainWindow, Qt::Window), m_pDocument(pDoc), m_strName(strName)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_pCloseAction = pFile->addAction(QStringLiteral("閉じる"));
    m_pCloseAction->setData(ID_FILE_CLOSE);
    connect(m_pCloseAction, &QAction::triggered, this, &QWidget::close);

    if (m_pDocument)
        connect(m_pDocument, &CKalvoCFDoc::titleChanged, this, [this] { UpdateTitle(); });
    UpdateTitle();
    // Tool windows close with the main window: watch for it being closed.
    if (pMainWindow)
        pMainWindow->installEventFilter(this);
}

CToolFrame::~CToolFrame()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

void CToolFrame::SetView(QWidget* pView, QSize sizeScroll)
{
    setCentralWidget(pView);
    // This adds 4 px of margin each way plus the menu bar's height. A 1470 × 700 area with a 20 px
    // menu bar asks for 1474 × 724, which is then kept within 90% of the available screen.
    QSize size(sizeScroll.width() + 4, sizeScroll.height() + menuBar()->sizeHint().height() + 4);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        size = size.boundedTo(pScreen->availableGeometry().size() * 9 / 10);
    resize(size);
}

bool CToolFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // An accepted close hides the main window; a minimise is a spontaneous hide.
    if (pWatched == parentWidget() && pEvent->type() == QEvent::Hide && !pEvent->spontaneous())
        close();
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CToolFrame::UpdateTitle()
{
    const QString strDoc = m_pDocument ? m_pDocument->GetTitle() : QString();
    // A show with an empty title still gets a placeholder after the dash.
    setWindowTitle(m_strName + QStringLiteral(" - ") + (strDoc.isEmpty() ? QStringLiteral("無題") : strDoc));
}
