#include "windows/CToolFrame.h"

#include "platform/CViewScale.h"
#include "show/CKalvoCFDoc.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

CToolFrame::CToolFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow, const QString& strName)
    : QMainWindow(pMainWindow, Qt::Window), m_pDocument(pDoc), m_strName(strName)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QMenu* pFile = menuBar()->addMenu(tr("ファイル(&F)"));
    m_pCloseAction = pFile->addAction(tr("閉じる"));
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
    // The frame is as large as the painted area plus exactly what the menu
    // bar and the view's own border take: no scroll bar where it all fits.
    ensurePolished();
    if (layout())
        layout()->activate();
    QSize sizeBorder(0, 0);
    if (const auto* pArea = qobject_cast<const QAbstractScrollArea*>(pView))
        sizeBorder = pArea->size() - pArea->maximumViewportSize();
    const QSize sizeChrome = this->size() - pView->size() + sizeBorder;
    QSize size = sizeChrome + sizeScroll;
    if (const QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // Room for the window manager's title bar and borders. A screen that
        // cannot hold the whole area gets it drawn smaller: the view fits
        // itself to the room it is given.
        const QSize sizeRoom = pScreen->availableGeometry().size() - QSize(16, 40);
        const CViewScale scale(CViewScale::FitShrinking(sizeRoom - sizeChrome, sizeScroll));
        size = (sizeChrome + scale.ToWindow(sizeScroll)).boundedTo(sizeRoom);
    }
    resize(size);
}

bool CToolFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // An accepted close hides the main window; a minimise is a spontaneous hide.
    if (pWatched == parentWidget() && pEvent->type() == QEvent::Hide && !pEvent->spontaneous())
        close();
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CToolFrame::SetName(const QString& strName)
{
    m_strName = strName;
    UpdateTitle();
}

void CToolFrame::UpdateTitle()
{
    const QString strDoc = m_pDocument ? m_pDocument->GetTitle() : QString();
    setWindowTitle(m_strName + QStringLiteral(" - ") + (strDoc.isEmpty() ? tr("無題") : strDoc));
}
