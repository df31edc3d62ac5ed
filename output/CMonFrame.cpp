#include "output/CMonFrame.h"

#include "output/CMonView.h"
#include "show/CKalvoCFDoc.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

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
    : QMainWindow(pMainWindow, Qt::Window), m_pDocument(pDoc)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_pCloseAction = pFile->addAction(QStringLiteral("閉じる"));
    m_pCloseAction->setData(ID_FILE_CLOSE);
    connect(m_pCloseAction, &QAction::triggered, this, &QWidget::close);

    m_pView = new CMonView(pDoc, this);
    setCentralWidget(m_pView);

    // As large as the monitor where the screen allows.
    QSize size(CMonView::CX_SCROLL + 4, CMonView::CY_SCROLL + menuBar()->sizeHint().height() + 4);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        size = size.boundedTo(pScreen->availableGeometry().size() * 9 / 10);
    resize(size);

    if (m_pDocument)
        connect(m_pDocument, &CKalvoCFDoc::titleChanged, this, [this] { UpdateTitle(); });
    UpdateTitle();
    // Tool windows close with the main window: watch for it being closed.
    if (pMainWindow)
        pMainWindow->installEventFilter(this);
}

CMonFrame::~CMonFrame()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

bool CMonFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // An accepted close hides the main window; a minimise is a spontaneous hide.
    if (pWatched == parentWidget() && pEvent->type() == QEvent::Hide && !pEvent->spontaneous())
        close();
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMonFrame::UpdateTitle()
{
    const QString strDoc = m_pDocument ? m_pDocument->GetTitle() : QString();
    setWindowTitle(QStringLiteral("入出力モニタ - ") + (strDoc.isEmpty() ? QStringLiteral("無題") : strDoc));
}
