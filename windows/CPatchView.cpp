#include "windows/CPatchView.h"

#include "console/CVudConsole.h"
#include "desk/CMyEdit.h"
#include "desk/TextToInt.h"
#include "output/Repatch.h"
#include "platform/CDC.h"
#include "show/CConsoleHost.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimerEvent>

#include <algorithm>

namespace {
constexpr int ROWS = 25;
constexpr int COLUMNS = (CPatchView::DIMMERS + ROWS - 1) / ROWS;  // 21, the last one short
// How often the boxes are checked against the patch in force, for a load
// that neither renames the show nor clears its modified flag.
constexpr int SYNC_PERIOD_MS = 250;

int columnLeft(int k) { return 625 * k / 9; }

QString channelText(int n)
{
    return n != 0 ? QString::number(n) : QString();
}
}  // namespace

CPatchView::CPatchView(CKalvoCFDoc* pDoc, QWidget* pParent)
    : QScrollArea(pParent), m_pDocument(pDoc), m_pCanvas(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    m_pCanvas->resize(CX_SCROLL, CY_SCROLL);
    m_pCanvas->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pCanvas->installEventFilter(this);
    setWidget(m_pCanvas);
    CreateEdits();
    // Tab and Enter are taken before any box (or the focus chain) sees them.
    qApp->installEventFilter(this);
    if (m_pDocument) {
        m_pDocument->AddView(this);
        // A load renames the show or clears its modified flag: show the patch
        // it brought at once.
        connect(m_pDocument, &CKalvoCFDoc::titleChanged, this, [this] { RefillFromDocument(); });
        connect(m_pDocument, &CKalvoCFDoc::modifiedChanged, this, [this](bool bModified) {
            if (!bModified)
                RefillFromDocument();
        });
    }
}

CPatchView::~CPatchView()
{
    qApp->removeEventFilter(this);
    if (m_nSyncTimer)
        killTimer(m_nSyncTimer);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    // The boxes are children of the canvas; they go with it, and report
    // nothing once detached from the show.
}

CPatchView* CPatchView::FindOpen(const CKalvoCFDoc* pDoc)
{
    if (!pDoc)
        return nullptr;
    for (CObject* pView : pDoc->GetViews()) {
        if (auto* pPatch = dynamic_cast<CPatchView*>(pView))
            return pPatch;
    }
    return nullptr;
}

CRect CPatchView::EditRect(int d)
{
    const int x = columnLeft((d - 1) / ROWS);
    const int r = (d - 1) % ROWS + 1;
    return CRect(x + 40, 22 * r + 10, x + 70, 22 * r + 32);
}

CRect CPatchView::NumberRect(int d)
{
    const int x = columnLeft((d - 1) / ROWS);
    const int r = (d - 1) % ROWS + 1;
    return CRect(x + 10, 22 * r + 10, x + 40, 22 * r + 32);
}

void CPatchView::CreateEdits()
{
    for (int d = 1; d <= DIMMERS; ++d) {
        auto* pEdit = new CMyEdit(m_pCanvas);
        pEdit->m_nNumber = d;
        pEdit->SetDlgCtrlID(FIRST_EDIT_ID - 1 + d);
        pEdit->setObjectName(QStringLiteral("patch%1").arg(d));
        pEdit->setFocusPolicy(Qt::StrongFocus);
        // A box is one text line high: no room for the document's margin.
        pEdit->document()->setDocumentMargin(0);
        pEdit->setGeometry(EditRect(d).ToQRect());
        m_arrEdit.Add(pEdit);
    }
    m_fontBox = m_arrEdit[0]->font();
}

void CPatchView::OnInitialUpdate()
{
    for (int i = 0; i < DIMMERS; ++i)
        FillEdit(i);
    if (!m_nSyncTimer)
        m_nSyncTimer = startTimer(SYNC_PERIOD_MS);
}

void CPatchView::FillEdit(int i)
{
    if (!m_pDocument || i + 1 >= m_pDocument->m_arrDimmers.GetSize())
        return;
    CMyEdit* pEdit = m_arrEdit[i];
    const int n = m_pDocument->m_arrDimmers[i + 1]->GetChannel();
    // A box that already reads as its channel keeps its text (the operator
    // may be typing into it). The change notification finds the number
    // unchanged and does nothing.
    if (TextToInt(pEdit->GetWindowText()) != n)
        pEdit->SetWindowText(channelText(n));
}

void CPatchView::RefillFromDocument()
{
    // A box's own edit is half done until its dimmer is repatched.
    if (m_bInEdit)
        return;
    for (int i = 0; i < DIMMERS; ++i)
        FillEdit(i);
}

void CPatchView::OnPatchEditChange(CMyEdit* pEdit)
{
    const QString strText = pEdit->GetWindowText();
    const INT_PTR i = m_arrEdit.Find(pEdit);
    if (i < 0 || !m_pDocument)
        return;
    const int d = static_cast<int>(i) + 1;
    // Without a console the table is empty: nothing to repatch.
    if (d >= m_pDocument->m_arrDimmers.GetSize())
        return;
    const int n = TextToInt(strText);
    CDimmer* pDimmer = m_pDocument->m_arrDimmers[d];
    const int nOld = pDimmer->GetChannel();
    if (n == nOld)
        return;
    const QScopedValueRollback<bool> inEdit(m_bInEdit, true);
    m_pDocument->SetModifiedFlag();
    pDimmer->SetChannel(n);
    // The new channel takes the dimmer before the old one lets go, on the
    // console of every console view of the show.
    for (CObject* pView : m_pDocument->GetViews()) {
        auto* pHost = dynamic_cast<CConsoleHost*>(pView);
        CVudConsole* pConsole = pHost ? pHost->GetConsole() : nullptr;
        if (pConsole)
            RepatchChannels(d, nOld, n, pConsole->m_aOutChans, ERepatchOrder::AddFirst);
    }
}

void CPatchView::OnDraw(CDC* pDC)
{
    if (!m_pDocument)
        return;
    // The whole surface, in the patch's units.
    const QRect rcCanvas = m_scale.ToDrawingOutward(QRect(QPoint(0, 0), m_pCanvas->size()));
    pDC->FillSolidRect(CRect(0, 0, std::max(rcCanvas.width(), CX_SCROLL), std::max(rcCanvas.height(), CY_SCROLL)),
                       RGB(0, 0, 0));
    pDC->SetBkColor(RGB(0, 0, 0));
    pDC->SetTextColor(RGB(191, 191, 191));
    CFont font;
    font.CreatePointFont(120, QString());
    CFont* pOldFont = pDC->SelectObject(&font);
    // Without the single-line flag, vertical centring leaves a text at the
    // top of its cell.
    for (int k = 0; k < COLUMNS; ++k) {
        const int x = columnLeft(k);
        pDC->DrawText(QStringLiteral("DIM"), CRect(x + 10, 10, x + 40, 32), DT_CENTER | DT_VCENTER);
        pDC->DrawText(QStringLiteral("CH"), CRect(x + 40, 10, x + 70, 32), DT_CENTER | DT_VCENTER);
        for (int r = 1; r <= ROWS; ++r) {
            const int d = ROWS * k + r;
            if (d > DIMMERS)
                break;
            pDC->DrawText(QString::number(d), NumberRect(d), DT_RIGHT | DT_VCENTER);
        }
    }
    pDC->SelectObject(pOldFont);
}

bool CPatchView::PreTranslateMessage(QObject* pTarget, QKeyEvent* pEvent)
{
    const int nKey = pEvent->key();
    if (nKey != Qt::Key_Tab && nKey != Qt::Key_Backtab && nKey != Qt::Key_Return && nKey != Qt::Key_Enter)
        return false;
    auto* pWidget = qobject_cast<QWidget*>(pTarget);
    if (!pWidget || (pWidget != this && !isAncestorOf(pWidget)))
        return false;
    if (pEvent->type() == QEvent::KeyPress) {
        const int nStep = (pEvent->modifiers() & Qt::ShiftModifier) || nKey == Qt::Key_Backtab ? -1 : 1;
        const INT_PTR i = m_arrEdit.Find(qobject_cast<CMyEdit*>(QApplication::focusWidget()));
        if (i >= 0) {
            const int nNext = (static_cast<int>(i) + nStep + DIMMERS) % DIMMERS;
            CMyEdit* pNext = m_arrEdit[nNext];
            pNext->setFocus(nStep > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            pNext->selectAll();
            pNext->ensureCursorVisible();
            // The whole box comes into view, not only its text cursor.
            const QRect rcNext = pNext->geometry();
            ensureVisible(rcNext.center().x(), rcNext.center().y(), rcNext.width() / 2 + 1, rcNext.height() / 2 + 1);
        }
    }
    // The view takes the key (and its release) and does nothing more with it.
    return true;
}

bool CPatchView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (PreTranslateMessage(pWatched, static_cast<QKeyEvent*>(pEvent)))
            return true;
        break;
    case QEvent::Paint:
        if (pWatched == m_pCanvas) {
            QPainter painter(m_pCanvas);
            painter.setClipRegion(static_cast<QPaintEvent*>(pEvent)->region());
            // Drawn at the factor, never a stretched bitmap: texts stay sharp.
            if (!m_scale.IsIdentity())
                painter.scale(m_scale.GetFactor(), m_scale.GetFactor());
            CDC dc(&painter);
            OnDraw(&dc);
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(pWatched, pEvent);
}

void CPatchView::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_nSyncTimer)
        RefillFromDocument();
    else
        QScrollArea::timerEvent(pEvent);
}

void CPatchView::resizeEvent(QResizeEvent* pEvent)
{
    QScrollArea::resizeEvent(pEvent);
    FitToView();
}

void CPatchView::FitToView()
{
    // What the view can hold without scroll bars decides, so the factor does
    // not change with the scroll bars it brings or removes.
    const CViewScale scale(CViewScale::FitShrinking(maximumViewportSize(), QSize(CX_SCROLL, CY_SCROLL)));
    if (scale.GetFactor() != m_scale.GetFactor()) {
        m_scale = scale;
        const QFont font = m_scale.ScaleFont(m_fontBox);
        for (int d = 1; d <= DIMMERS; ++d) {
            CMyEdit* pEdit = m_arrEdit[d - 1];
            pEdit->setGeometry(m_scale.PlaceRect(EditRect(d).ToQRect()));
            pEdit->setFont(font);
        }
        m_pCanvas->update();
    }
    // The surface fills the view when the view is larger than the patch.
    const QSize szClient = viewport()->size();
    const QSize szPatch = m_scale.ToWindow(QSize(CX_SCROLL, CY_SCROLL));
    m_pCanvas->resize(std::max(szClient.width(), szPatch.width()), std::max(szClient.height(), szPatch.height()));
}
