#include "app/CKalvoCFView.h"

#include "console/CVudConsole.h"
#include "control/CDeskControl.h"
#include "control/CDeskKeys.h"
#include "app/CMasterSection.h"
#include "desk/CMyEdit.h"
#include "windows/CMonFrame.h"
#include "windows/CPatchFrame.h"
#include "windows/CPatchView.h"
#include "output/DmxRefresh.h"
#include "platform/CDC.h"
#include "platform/CViewScale.h"
#include "show/CKalvoCFDoc.h"

#include <QCursor>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QWheelEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QLayout>
#include <QActionGroup>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

UINT keyFlags(const QMouseEvent* pEvent)
{
    UINT nFlags = 0;
    if (pEvent->buttons() & Qt::LeftButton)
        nFlags |= MK_LBUTTON;
    if (pEvent->buttons() & Qt::RightButton)
        nFlags |= MK_RBUTTON;
    if (pEvent->modifiers() & Qt::ShiftModifier)
        nFlags |= MK_SHIFT;
    if (pEvent->modifiers() & Qt::ControlModifier)
        nFlags |= MK_CONTROL;
    return nFlags;
}

// The desk's key codes: the virtual-key numbers of the window system it
// was made for (letters and digits are their ASCII codes).
UINT virtualKey(const QKeyEvent* pEvent)
{
    const int key = pEvent->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return VK_TAB;
    if (key == Qt::Key_Escape)
        return VK_ESCAPE;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

}  // namespace

CKalvoCFView::CKalvoCFView(CKalvoCFDoc* pDoc, QWidget* pParent) : QAbstractScrollArea(pParent), m_pDocument(pDoc)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFocusProxy(this);
    viewport()->setMouseTracking(true);
    // Every finger on a touch screen is a hand of its own (see OnTouch).
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // Every paint covers its whole region: no background erase first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    if (m_pDocument)
        m_pDocument->AddView(this);

    m_pConsole = new CVudConsole;
    m_pConsole->Build(this);
    m_pConsole->CreateNameEdits();
    m_pControl = new CDeskControl(m_pConsole);
    m_pMaster = new CMasterSection(m_pControl, this);
    m_pKeys = new CDeskKeys(m_pControl);
    LoadFadeTime();
    // Keys for the name boxes pass the desk's pre-filter first (TAB, ESC, F1).
    RouteKeysOf(this);
    for (CMyEdit* pEdit : viewport()->findChildren<CMyEdit*>()) {
        RouteKeysOf(pEdit);
        m_mapNameBoxes.insert(pEdit, qMakePair(pEdit->geometry(), pEdit->font()));
    }
    bool bOk = false;
    const int nStored = QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"))
                            .value(QStringLiteral("View/Zoom"))
                            .toInt(&bOk);
    if (bOk && (nStored == kZoomFit || ZoomSteps().contains(nStored)))
        m_nZoomPercent = nStored;
    ApplyZoom(m_nZoomPercent == kZoomFit ? 1.0 : m_nZoomPercent / 100.0);
}

CKalvoCFView::~CKalvoCFView()
{
    // Wait for a running refresh, block the rest for good, delete the desk
    // (and with it the show's dimmer records), stop the timer, close devices.
    delete m_pKeys;
    m_pKeys = nullptr;
    delete m_pMaster;
    m_pMaster = nullptr;
    delete m_pControl;
    m_pControl = nullptr;
    DmxShutdown(m_nTimerID, [this] {
        delete m_pConsole;
        m_pConsole = nullptr;
    });
    if (m_pDocument) {
        m_pDocument->m_arrDimmers.RemoveAll();
        m_pDocument->RemoveView(this);
    }
}

int CKalvoCFView::ViewWidth()
{
    return kDeskWidth + CMasterSection::kWidth;
}

void CKalvoCFView::LoadFadeTime()
{
    // The fade time outlives the program; a stored time out of range is
    // ignored and the default stays.
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    bool bOk = false;
    const int nTenths = settings.value(QStringLiteral("Controls/FadeTime")).toInt(&bOk);
    if (bOk)
        m_pControl->SetFadeTime(nTenths);
    m_pControl->AddListener([](const CDeskControl::Change& change) {
        if (change.nKind != CDeskControl::Change::FADE_TIME)
            return;
        QSettings store(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
        store.setValue(QStringLiteral("Controls/FadeTime"), change.nValue);
    });
}

void CKalvoCFView::OnFadeTimeDialog()
{
    bool bOk = false;
    const QString strText = QInputDialog::getText(
        this, tr("フェード時間"), tr("フェード時間（秒、0.0～99.9）:"), QLineEdit::Normal,
        CDeskControl::FadeTimeText(m_pControl->GetFadeTime()), &bOk);
    if (!bOk)
        return;
    QString strError;
    if (!m_pControl->SetFadeTimeText(strText, &strError))
        QMessageBox::warning(this, tr("フェード時間"), strError);
}

void CKalvoCFView::RouteKeysOf(QWidget* pWidget)
{
    pWidget->installEventFilter(this);
}

QWidget* CKalvoCFView::GetWindow() { return viewport(); }

CPoint CKalvoCFView::GetScrollPosition() const
{
    // In desk units: the desk adds it to its client coordinates.
    return CPoint(static_cast<int>(std::lround(horizontalScrollBar()->value() / m_dZoom)),
                  static_cast<int>(std::lround(verticalScrollBar()->value() / m_dZoom)));
}

QPoint CKalvoCFView::ToDeskClient(const QPointF& ptWindow) const
{
    const CPoint ptScroll = GetScrollPosition();
    const QPointF ptDesk =
        (ptWindow + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value())) / m_dZoom;
    return QPoint(static_cast<int>(std::floor(ptDesk.x())) - ptScroll.x,
                  static_cast<int>(std::floor(ptDesk.y())) - ptScroll.y);
}

QSize CKalvoCFView::ZoomedSize() const
{
    return CViewScale(m_dZoom).ToWindow(QSize(ViewWidth(), kDeskHeight));
}

void CKalvoCFView::InvalidateRect(const CRect& rcWindow, bool)
{
    // Desk units to window pixels, rounded outward.
    const CPoint ptScroll = GetScrollPosition();
    const QRect rcDesk(rcWindow.left + ptScroll.x, rcWindow.top + ptScroll.y, rcWindow.Width(), rcWindow.Height());
    const QPoint ptScrollPx(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update(CViewScale(m_dZoom).ToWindowOutward(rcDesk).translated(-ptScrollPx));
}

CPoint CKalvoCFView::GetCursorClientPos() const
{
    const QPoint pt = ToDeskClient(viewport()->mapFromGlobal(QCursor::pos()));
    return CPoint(pt.x(), pt.y());
}

// ---- zoom ---------------------------------------------------------------------

const QList<int>& CKalvoCFView::ZoomSteps()
{
    static const QList<int> steps{100, 125, 150, 200};
    return steps;
}

qreal CKalvoCFView::FitFactor() const
{
    return CViewScale::Fit(maximumViewportSize(), QSize(ViewWidth(), kDeskHeight));
}

void CKalvoCFView::SetZoomPercent(int nPercent)
{
    if (nPercent != kZoomFit && !ZoomSteps().contains(nPercent))
        return;
    m_nZoomPercent = nPercent;
    QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")).setValue(QStringLiteral("View/Zoom"), nPercent);
    if (nPercent == kZoomFit) {
        ApplyZoom(FitFactor());
    } else {
        ApplyZoom(nPercent / 100.0);
        ResizeParentToFit();
    }
    UpdateZoomActions();
}

void CKalvoCFView::ZoomStep(int nSteps)
{
    // To the nSteps-th step past the zoom in effect (a fitted factor too),
    // among the steps the screen holds; none left that way changes nothing.
    if (nSteps == 0)
        return;
    const int nNow = static_cast<int>(std::lround(m_dZoom * 100));
    QList<int> arrWay;
    for (int nStep : ZoomSteps())
        if ((nSteps > 0 ? nStep > nNow : nStep < nNow) && ScreenHolds(nStep))
            arrWay.append(nStep);
    if (arrWay.isEmpty())
        return;
    if (nSteps < 0)
        std::reverse(arrWay.begin(), arrWay.end());
    SetZoomPercent(arrWay[std::min<qsizetype>(arrWay.size(), std::abs(nSteps)) - 1]);
}

QSize CKalvoCFView::RoomOnScreen() const
{
    const QWidget* pFrame = window();
    const QScreen* pScreen = pFrame->screen();
    if (pFrame == this || !pScreen)
        return QSize();
    const QSize szDecor = pFrame->frameGeometry().size() - pFrame->size();
    return pScreen->availableGeometry().size() - szDecor;
}

bool CKalvoCFView::ScreenHolds(int nPercent) const
{
    const QSize szRoom = RoomOnScreen();
    if (!szRoom.isValid())
        return true;  // no frame around the view to place on a screen
    // The frame grows or shrinks by what the view lacks or has too much.
    const QSize szDesk = CViewScale(nPercent / 100.0).ToWindow(QSize(ViewWidth(), kDeskHeight));
    const QSize szFrame = window()->size() + (szDesk - size());
    return szFrame.width() <= szRoom.width() && szFrame.height() <= szRoom.height();
}

void CKalvoCFView::UpdateZoomActions()
{
    // The entries say the zoom in effect: the fitted factor beside "fit",
    // and the steps this screen cannot hold greyed with the reason.
    if (m_arrZoomActions.isEmpty())
        return;  // no menu (yet)
    for (QAction* pAction : m_arrZoomActions) {
        const int nPercent = pAction->data().toInt();
        const QString strBase = pAction->property("zoomText").toString();
        QString strText = strBase;
        bool bEnabled = true;
        if (nPercent == kZoomFit) {
            if (m_nZoomPercent == kZoomFit)
                strText = tr("%1 (いまは %2%)").arg(strBase).arg(std::lround(m_dZoom * 100));
        } else if (!ScreenHolds(nPercent)) {
            strText = tr("%1 (画面に収まりません)").arg(strBase);
            bEnabled = false;
        }
        if (pAction->text() != strText)
            pAction->setText(strText);
        pAction->setEnabled(bEnabled);
        pAction->setChecked(nPercent == m_nZoomPercent);
    }
    const int nNow = static_cast<int>(std::lround(m_dZoom * 100));
    bool bIn = false, bOut = false;
    for (int nStep : ZoomSteps()) {
        if (ScreenHolds(nStep)) {
            bIn = bIn || nStep > nNow;
            bOut = bOut || nStep < nNow;
        }
    }
    if (m_pZoomIn)
        m_pZoomIn->setEnabled(bIn);
    if (m_pZoomOut)
        m_pZoomOut->setEnabled(bOut);
    if (m_pZoomActual)
        m_pZoomActual->setEnabled(ScreenHolds(100));
}

void CKalvoCFView::ApplyZoom(qreal dZoom)
{
    if (dZoom <= 0)
        return;
    const bool bChanged = dZoom != m_dZoom;
    if (bChanged)
        m_scaledBitmaps.Clear();  // the next paint scales them afresh
    m_dZoom = dZoom;
    UpdateScrollBars();
    PlaceNameBoxes();
    viewport()->update();
    if (bChanged)
        UpdateZoomActions();
}

void CKalvoCFView::PlaceNameBoxes()
{
    const QPoint ptScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const CViewScale scale(m_dZoom);
    for (auto it = m_mapNameBoxes.cbegin(); it != m_mapNameBoxes.cend(); ++it) {
        it.key()->setGeometry(scale.PlaceRect(it.value().first).translated(-ptScroll));
        it.key()->setFont(scale.ScaleFont(it.value().second));
    }
}

void CKalvoCFView::FillViewMenu(QMenu* pMenu)
{
    auto* pGroup = new QActionGroup(pMenu);
    auto add = [&](const QString& strText, int nPercent) {
        QAction* pAction = pMenu->addAction(strText);
        pAction->setCheckable(true);
        pAction->setData(nPercent);
        pAction->setProperty("zoomText", strText);
        pAction->setChecked(nPercent == m_nZoomPercent);
        pGroup->addAction(pAction);
        connect(pAction, &QAction::triggered, this, [this, nPercent] { SetZoomPercent(nPercent); });
        m_arrZoomActions.append(pAction);
    };
    add(tr("ウィンドウに合わせる(&W)"), kZoomFit);
    add(tr("100%(&1)"), 100);
    add(tr("125%(&2)"), 125);
    add(tr("150%(&3)"), 150);
    add(tr("200%(&4)"), 200);
    pMenu->addSeparator();
    QAction* pIn = pMenu->addAction(tr("拡大(&I)"));
    pIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(pIn, &QAction::triggered, this, [this] { ZoomStep(1); });
    QAction* pOut = pMenu->addAction(tr("縮小(&O)"));
    pOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(pOut, &QAction::triggered, this, [this] { ZoomStep(-1); });
    QAction* pReal = pMenu->addAction(tr("実寸(&R)"));
    pReal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(pReal, &QAction::triggered, this, [this] {
        if (ScreenHolds(100))
            SetZoomPercent(100);
    });
    m_pZoomIn = pIn;
    m_pZoomOut = pOut;
    m_pZoomActual = pReal;
    // The screen may have changed since (another monitor, another size).
    connect(pMenu, &QMenu::aboutToShow, this, &CKalvoCFView::UpdateZoomActions);
    UpdateZoomActions();
}

// ---- show attached ------------------------------------------------------------

void CKalvoCFView::UpdateScrollBars()
{
    // A view that holds the whole desk needs no scroll bars, whatever the
    // scroll bars shown so far take from the viewport.
    const QSize szMax = maximumViewportSize();
    const QSize szDesk = ZoomedSize();
    const bool bFits = szMax.width() >= szDesk.width() && szMax.height() >= szDesk.height();
    const QSize sz = bFits ? szMax : viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, szDesk.width() - sz.width()));
    horizontalScrollBar()->setPageStep(sz.width());
    horizontalScrollBar()->setSingleStep(std::max(1, sz.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, szDesk.height() - sz.height()));
    verticalScrollBar()->setPageStep(sz.height());
    verticalScrollBar()->setSingleStep(std::max(1, sz.height() / 10));
}

void CKalvoCFView::ResizeParentToFit()
{
    QWidget* pFrame = window();
    if (pFrame == this)
        return;
    if (pFrame->layout())
        pFrame->layout()->activate();
    // The view without scroll bars is exactly the client area: grow or
    // shrink the frame by what it lacks or has too much. Fitted, the frame
    // keeps the size it was given, except when it is first placed: it then
    // opens at the desk's own size where the screen allows.
    const bool bFit = m_nZoomPercent == kZoomFit;
    const QSize szWanted = bFit ? (m_bFramePlaced ? size() : QSize(ViewWidth(), kDeskHeight)) : ZoomedSize();
    QSize szFrame = pFrame->size() + (szWanted - size());
    // A screen that cannot show the desk at this size gets the desk fitted
    // into what it can show (for this run; the stored choice stays).
    if (const QScreen* pScreen = pFrame->screen()) {
        const QSize szAvail = RoomOnScreen();
        if ((!bFit || !m_bFramePlaced) &&
            (szFrame.width() > szAvail.width() || szFrame.height() > szAvail.height())) {
            m_nZoomPercent = kZoomFit;
            szFrame = szFrame.boundedTo(szAvail);
            // The desk keeps its proportions: the frame gives up the room
            // that the fitted desk would leave empty.
            const QSize szAround = pFrame->size() - size();
            const QSize szRoom = szFrame - szAround;
            const qreal dFit =
                std::min(qreal(szRoom.width()) / ViewWidth(), qreal(szRoom.height()) / kDeskHeight);
            const QSize szDesk(static_cast<int>(std::ceil(ViewWidth() * dFit)),
                               static_cast<int>(std::ceil(kDeskHeight * dFit)));
            szFrame = (szAround + szDesk).boundedTo(szFrame);
            pFrame->move(pScreen->availableGeometry().topLeft());
        }
    }
    m_bFramePlaced = true;
    pFrame->resize(szFrame);
    if (pFrame->layout())
        pFrame->layout()->activate();
    if (m_nZoomPercent == kZoomFit)
        ApplyZoom(FitFactor());
    UpdateZoomActions();
}

void CKalvoCFView::OnInitialUpdate()
{
    viewport()->update();
    UpdateScrollBars();
    ResizeParentToFit();
    if (m_nTimerID == 0)
        m_nTimerID = DmxStartRefresh();
}

// ---- painting -----------------------------------------------------------------

void CKalvoCFView::OnDraw(CDC* pDC)
{
    if (!m_pDocument || !m_pConsole)
        return;
    pDC->FillSolidRect(0, 0, kDeskWidth, kDeskHeight, RGB(63, 63, 63));
    m_pConsole->Draw(pDC);
    // After the desk: the section covers whatever of the desk's drawing
    // reached past the desk's right edge, so the desk looks as it always did.
    if (m_pMaster)
        m_pMaster->Draw(*pDC);
}

QImage CKalvoCFView::RenderDesk(qreal dpr)
{
    // Device pixels at the screen's ratio keep the desk sharp on high-DPI screens.
    QImage image(QSize(ViewWidth(), kDeskHeight) * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(63, 63, 63));
    QPainter painter(&image);
    CDC dc(&painter);
    OnDraw(&dc);
    return image;
}

void CKalvoCFView::paintEvent(QPaintEvent* pEvent)
{
    // Only the damaged region is drawn, straight into the window's own
    // off-screen buffer, which reaches the screen as one finished image.
    QPainter painter(viewport());
    const QPoint ptScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect rcDesk(-ptScroll, ZoomedSize());
    // A window larger than the desk shows the desk colour around it.
    for (const QRect& rc : pEvent->region() - QRegion(rcDesk))
        painter.fillRect(rc, QColor(63, 63, 63));
    const QRegion rgnWindow = pEvent->region() & rcDesk;
    if (rgnWindow.isEmpty())
        return;
    // The damage in desk units, rounded outward; the window's own clip keeps
    // the drawing to the damaged pixels.
    QRegion rgnDesk;
    for (const QRect& rc : rgnWindow.translated(ptScroll))
        rgnDesk += CViewScale(m_dZoom).ToDrawingOutward(rc);
    painter.translate(-ptScroll);
    painter.scale(m_dZoom, m_dZoom);
    CDC dc(&painter);
    dc.SetVisibleRegion(rgnDesk, true);
    dc.SetScaledBitmaps(&m_scaledBitmaps);
    OnDraw(&dc);
}

void CKalvoCFView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    if (m_nZoomPercent == kZoomFit)
        ApplyZoom(FitFactor());
    else
        UpdateScrollBars();
}

void CKalvoCFView::scrollContentsBy(int dx, int dy)
{
    // Moves the name boxes with the desk and repaints what comes into view.
    viewport()->scroll(dx, dy);
}

// ---- pointer ------------------------------------------------------------------

void CKalvoCFView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton || !m_pConsole)
        return;
    SetCapture();
    const QPoint pt = ToDeskClient(pEvent->position());
    const CMasterSection::EPart nPart = m_pMaster->OnLButtonDown(pt.x(), pt.y());
    if (nPart == CMasterSection::FADE_TIME) {
        m_bCapture = false;
        OnFadeTimeDialog();
        return;
    }
    if (nPart == CMasterSection::NONE)
        m_pConsole->OnLButtonDown(keyFlags(pEvent), pt.x(), pt.y());
}

void CKalvoCFView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton || !m_pConsole || !m_bCapture)
        return;
    m_bCapture = false;
    const QPoint pt = ToDeskClient(pEvent->position());
    if (m_nMasterTouch < 0)
        m_pMaster->OnLButtonUp();
    m_pConsole->OnLButtonUp(keyFlags(pEvent), pt.x(), pt.y());
}

void CKalvoCFView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton || !m_pConsole)
        return;
    const QPoint pt = ToDeskClient(pEvent->position());
    // On the master section a double click is a second click.
    const CPoint ptScroll = GetScrollPosition();
    if (m_pMaster->HitTest(pt.x() + ptScroll.x, pt.y() + ptScroll.y) != CMasterSection::NONE) {
        mousePressEvent(pEvent);
        return;
    }
    m_pConsole->OnLButtonDblClk(keyFlags(pEvent), pt.x(), pt.y());
}

void CKalvoCFView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_pConsole)
        return;
    const QPoint pt = ToDeskClient(pEvent->position());
    // The pointer is the mouse again: the keys act under it.
    m_bLeverTouched = false;
    if (m_pMaster->IsGrabbed() && m_nMasterTouch < 0) {
        m_pMaster->OnMouseMove(pt.x(), pt.y());
        return;
    }
    m_pConsole->OnMouseMove(keyFlags(pEvent), pt.x(), pt.y());
}

// ---- touch --------------------------------------------------------------------

bool CKalvoCFView::viewportEvent(QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        OnTouch(static_cast<QTouchEvent*>(pEvent));
        return true;
    default:
        return QAbstractScrollArea::viewportEvent(pEvent);
    }
}

void CKalvoCFView::OnTouch(QTouchEvent* pEvent)
{
    // Taken whole: no finger becomes a mouse.
    pEvent->accept();
    if (!m_pConsole)
        return;
    if (pEvent->type() == QEvent::TouchCancel) {
        if (m_nMasterTouch >= 0)
            m_pMaster->OnLButtonUp();
        m_nMasterTouch = -1;
        m_pConsole->OnTouchCancel();
        return;
    }
    for (const QEventPoint& point : pEvent->points()) {
        const int nId = point.id();
        const QPoint pt = ToDeskClient(point.position());
        switch (point.state()) {
        case QEventPoint::Pressed:
            OnTouchPressed(nId, pt);
            break;
        case QEventPoint::Updated:
            if (nId == m_nMasterTouch)
                m_pMaster->OnMouseMove(pt.x(), pt.y());
            else
                m_pConsole->OnTouchMove(nId, pt.x(), pt.y());
            break;
        case QEventPoint::Released:
            if (nId == m_nMasterTouch) {
                m_pMaster->OnLButtonUp();
                m_nMasterTouch = -1;
            } else {
                m_pConsole->OnTouchEnd(nId);
            }
            break;
        default:
            break;
        }
    }
}

void CKalvoCFView::OnTouchPressed(int nId, QPoint pt)
{
    const CPoint ptScroll = GetScrollPosition();
    const CDeskTarget target = m_pControl->TargetAt(pt.x(), pt.y());
    if (target.nKind == CDeskTarget::LEVER && target.bKnob) {
        // A finger has no hover: the lever touched last is the one the
        // arrow keys step, until the mouse moves over the desk again.
        m_bLeverTouched = true;
        m_ptLeverTouched = CPoint(pt.x() + ptScroll.x, pt.y() + ptScroll.y);
    }
    switch (target.nKind) {
    case CDeskTarget::MASTER:
    case CDeskTarget::BLACKOUT:
    case CDeskTarget::GO:
    case CDeskTarget::FADE_TIME: {
        // The master section has one knob: the first hand on it keeps it.
        if (m_pMaster->IsGrabbed())
            return;
        const CMasterSection::EPart nPart = m_pMaster->OnLButtonDown(pt.x(), pt.y());
        if (nPart == CMasterSection::FADE_TIME)
            OnFadeTimeDialog();
        else if (m_pMaster->IsGrabbed())
            m_nMasterTouch = nId;
        return;
    }
    default:
        m_pConsole->OnTouchBegin(nId, pt.x(), pt.y());
        return;
    }
}

void CKalvoCFView::wheelEvent(QWheelEvent* pEvent)
{
    if (!m_pConsole)
        return;
    // One notch is 120; finer wheels add up until they make one.
    const QPoint delta = pEvent->angleDelta();
    m_nWheelRest += delta.y() != 0 ? delta.y() : delta.x();
    const int nNotches = m_nWheelRest / 120;
    m_nWheelRest -= nNotches * 120;
    pEvent->accept();
    if (nNotches == 0)
        return;
    if (pEvent->modifiers() & Qt::ControlModifier) {
        ZoomStep(nNotches);
        return;
    }
    const QPoint pt = ToDeskClient(pEvent->position());
    const CPoint ptScroll = GetScrollPosition();
    const int x = pt.x() + ptScroll.x;
    const int y = pt.y() + ptScroll.y;
    const bool bCoarse = pEvent->modifiers() & Qt::ShiftModifier;
    if (!m_pMaster->OnWheel(x, y, nNotches, bCoarse))
        m_pControl->WheelAt(x, y, nNotches, bCoarse);
}

// ---- keys ---------------------------------------------------------------------

void CKalvoCFView::keyPressEvent(QKeyEvent* pEvent)
{
    if (!m_pConsole)
        return;
    const bool bRepeat = m_heldKeys.IsRepeat(pEvent);
    const CPoint ptCursor = GetCursorClientPos();
    const CPoint ptScroll = GetScrollPosition();
    const CPoint ptPointer =
        m_bLeverTouched ? m_ptLeverTouched : CPoint(ptCursor.x + ptScroll.x, ptCursor.y + ptScroll.y);
    if (m_pKeys->KeyDown(pEvent->key(), pEvent->modifiers(), bRepeat, ptPointer))
        return;
    const UINT nFlags = bRepeat ? KF_REPEAT_PREVIOUS : 0;
    m_pConsole->OnKeyDown(virtualKey(pEvent), static_cast<UINT>(std::max(1, pEvent->count())), nFlags);
}

bool CKalvoCFView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyRelease)
        m_heldKeys.OnRelease(static_cast<QKeyEvent*>(pEvent));
    else if (pEvent->type() == QEvent::WindowDeactivate && pWatched == this)
        m_heldKeys.Clear();
    if (pEvent->type() == QEvent::KeyPress && m_pConsole) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (m_pConsole->PreTranslateMessage(qobject_cast<QWidget*>(pWatched), pKey, this)) {
            // The key is the view's (TAB, F1): the name box never sees it.
            keyPressEvent(pKey);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(pWatched, pEvent);
}

// ---- edit boxes and commands ----------------------------------------------------

void CKalvoCFView::OnNameEdited(CMyEdit* pEdit)
{
    if (m_pDocument)
        m_pDocument->SetModifiedFlag(true);
    if (m_pConsole)
        m_pConsole->OnNameEdited(pEdit);
}

bool CKalvoCFView::IsPatchViewOpen() { return m_pDocument && CPatchView::FindOpen(m_pDocument) != nullptr; }

void CKalvoCFView::OnToolsPatch()
{
    // One patch window per show: a second command brings it forward.
    m_pPatchFrame = CPatchFrame::Open(m_pDocument, window());
}

void CKalvoCFView::OnToolsMonitor() { CMonFrame::Open(m_pDocument, window()); }

void CKalvoCFView::OnEditCut()
{
    if (m_pConsole)
        m_pConsole->OnEditCut(this);
}

void CKalvoCFView::OnEditCopy()
{
    if (m_pConsole)
        m_pConsole->OnEditCopy(this);
}

void CKalvoCFView::OnEditPaste()
{
    if (m_pConsole)
        m_pConsole->OnEditPaste(this);
}

void CKalvoCFView::OnEditUndo()
{
    if (m_pConsole)
        m_pConsole->OnEditUndo(this);
}
