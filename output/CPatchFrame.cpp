/*
 * Hosts the patch view in its own window, with at most one per show. Open brings an existing
 * window forward, or else builds a frame, initialises its view and shows it. The frame deletes
 * itself on close, keeps its title in step with the show and closes when the main window is
 * closed.
 */
#include "output/CPatchFrame.h"

#include "output/CPatchView.h"
#include "show/CKalvoCFDoc.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

CPatchFrame* CPatchFrame::Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
{
    if (!pDoc)
        return nullptr;
    if (CPatchView* pOpen = CPatchView::FindOpen(pDoc)) {
        QWidget* pWindow = pOpen->window();
        // Only the minimised flag is cleared, so a maximised state is kept.
        pWindow->setWindowState(pWindow->windowState() & ~Qt::WindowMinimized);
        pWindow->show();
        pWindow->raise();
        pWindow->activateWindow();
        // Null if the found view's window is not a patch frame.
        return qobject_cast<CPatchFrame*>(pWindow);
    }
    auto* pFrame = new CPatchFrame(pDoc, pMainWindow);
    pFrame->m_pView->OnInitialUpdate();
    pFrame->show();
    return pFrame;
}

CPatchFrame::CPatchFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
    : QMainWindow(pMainWindow, Qt::Window), m_pDocument(pDoc)
{
    // Closing deletes the frame, and its view with it.
    setAttribute(Qt::WA_DeleteOnClose);
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_pCloseAction = pFile->addAction(QStringLiteral("閉じる"));
    m_pCloseAction->setData(ID_FILE_CLOSE);
    connect(m_pCloseAction, &QAction::triggered, this, &QWidget::close);

    m_pView = new CPatchView(pDoc, this);
    setCentralWidget(m_pView);

    // As large as the patch where the screen allows.
    QSize size(CPatchView::CX_SCROLL + 4, CPatchView::CY_SCROLL + menuBar()->sizeHint().height() + 4);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        size = size.boundedTo(pScreen->availableGeometry().size() * 9 / 10);
    resize(size);

    // The frame is the connection's context, so the link ends when the frame is deleted.
    if (m_pDocument)
        connect(m_pDocument, &CKalvoCFDoc::titleChanged, this, [this] { UpdateTitle(); });
    UpdateTitle();
    // Tool windows close with the main window: watch for it being closed.
    if (pMainWindow)
        pMainWindow->installEventFilter(this);
}

CPatchFrame::~CPatchFrame()
{
    // Removes the filter that was installed on the main window, which is the frame's parent.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

bool CPatchFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // An accepted close hides the main window; a minimise is a spontaneous hide.
    if (pWatched == parentWidget() && pEvent->type() == QEvent::Hide && !pEvent->spontaneous())
        close();
    // Events are only watched, never swallowed, so the main window still receives each one.
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CPatchFrame::UpdateTitle()
{
    const QString strDoc = m_pDocument ? m_pDocument->GetTitle() : QString();
    setWindowTitle(QStringLiteral("パッチ - ") + (strDoc.isEmpty() ? QStringLiteral("無題") : strDoc));
}
