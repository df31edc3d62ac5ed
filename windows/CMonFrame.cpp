/*
 * Opens input/output monitor windows on a show and keeps their caption and device menu matched to
 * the DMX devices configured now. Open builds the frame, lets the view set its scroll bars and
 * start its refresh timer, then shows it. The device menu is rebuilt from a fresh snapshot
 * whenever it is about to open, and a timer rewrites the caption every kNameCheckMs, so device
 * changes show without reopening. Choosing an entry switches the view's universe and renames the
 * frame.
 */
#include "windows/CMonFrame.h"

#include "output/CDeviceStatusText.h"
#include "windows/CMonView.h"
#include "output/DoctorMXList.h"
#include "show/CKalvoCFDoc.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QTimer>

CMonFrame* CMonFrame::Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
{
    if (!pDoc)
        return nullptr;
    auto* pFrame = new CMonFrame(pDoc, pMainWindow);
    // The view's scroll ranges and refresh timer start only here, not in the constructor.
    pFrame->m_pView->OnInitialUpdate();
    pFrame->show();
    return pFrame;
}

CMonFrame::CMonFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow)
    : CToolFrame(pDoc, pMainWindow, tr("入出力モニタ"))
{
    m_pView = new CMonView(pDoc, this);
    m_pDeviceMenu = menuBar()->addMenu(tr("機器(&D)"));
    connect(m_pDeviceMenu, &QMenu::aboutToShow, this, [this] { FillDeviceMenu(); });
    FillDeviceMenu();
    UpdateName();
    // The list of devices can change while the monitor is open (DMX settings).
    auto* pTimer = new QTimer(this);
    connect(pTimer, &QTimer::timeout, this, [this] { UpdateName(); });
    pTimer->start(kNameCheckMs);
    SetView(m_pView, QSize(CMonView::CX_SCROLL, CMonView::CY_SCROLL));
}

void CMonFrame::ChooseUniverse(int nUniverse)
{
    m_pView->SetUniverse(nUniverse);
    UpdateName();
}

void CMonFrame::FillDeviceMenu()
{
    m_pDeviceMenu->clear();
    // The group makes the checkable entries exclusive, so only the shown universe stays checked.
    auto* pGroup = new QActionGroup(m_pDeviceMenu);
    const QVector<CDmxDeviceStatus> arrStatus = DmxStatusSnapshot();
    for (const CDmxDeviceStatus& status : arrStatus) {
        // Each universe spans 512 dimmers: universe 1 gives 513〜1024.
        const int nFirst = 512 * status.nUniverse + 1;
        QString strShown = CDeviceStatusText::ShortDevice(status.strDevice);
        // A single '&' would turn into a mnemonic; doubled, it shows as written.
        strShown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* pAction = m_pDeviceMenu->addAction(
            tr("%1  (ディマー %2〜%3)").arg(strShown).arg(nFirst).arg(nFirst + 511));
        pAction->setCheckable(true);
        pAction->setChecked(status.nUniverse == m_pView->GetUniverse());
        pAction->setActionGroup(pGroup);
        // Copied so each entry's handler keeps its own universe.
        const int nUniverse = status.nUniverse;
        connect(pAction, &QAction::triggered, this, [this, nUniverse] { ChooseUniverse(nUniverse); });
    }
    if (arrStatus.isEmpty())
        m_pDeviceMenu->addAction(tr("(出力機器がありません)"))->setEnabled(false);
    UpdateName();
}

void CMonFrame::UpdateName()
{
    // "入出力モニタ - <device> (ディマー a〜b)": where the levels come from.
    const int nUniverse = m_pView->GetUniverse();
    QString strDevice = tr("機器なし");
    // When several devices carry the universe, the last named one wins; with none, the caption
    // keeps the no-device text.
    for (const CDmxDeviceStatus& status : DmxStatusSnapshot())
        if (status.nUniverse == nUniverse && !status.strDevice.isEmpty())
            strDevice = CDeviceStatusText::ShortDevice(status.strDevice);
    const int nFirst = 512 * nUniverse + 1;
    SetName(tr("入出力モニタ") + QStringLiteral(" - ") + tr("%1 (ディマー %2〜%3)").arg(strDevice).arg(nFirst).arg(nFirst + 511));
}
