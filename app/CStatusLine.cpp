/*
 * A status bar that polls the DMX devices and remote inputs on a timer. It shows a coloured
 * summary, one label per device, a blackout marker, a notice, a hint and a remote part. Each Poll
 * runs Update, which pulls snapshots from the replaceable m_fnSource, m_fnRemote, m_fnWeb and
 * m_fnHint functions. Update sets only the labels whose text, tooltip or style changed, and logs
 * state changes through m_fnLog. A visible change sets m_bStateChanged, which keeps polling at
 * kPeriodMs; after kQuietUpdatesToRest quiet polls, the timer slows to kRestPeriodMs.
 */
#include "app/CStatusLine.h"

#include "output/CDeviceStatusText.h"
#include "output/DoctorMXList.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

#include <cstdio>

namespace {
// The summary uses three styles, chosen by live and confirmed, live but unconfirmed, or not live;
// each device label uses the plain or the unconfirmed entry style.
const char* const kLiveStyle = "QLabel { color: white; background: #1d7a2a; padding: 0 8px; font-weight: bold; }";
const char* const kUnconfirmedStyle =
    "QLabel { color: black; background: #f0b400; padding: 0 8px; font-weight: bold; }";
const char* const kUnconfirmedEntryStyle =
    "QLabel { border-left: 1px solid #9a9a9a; padding: 0 6px; background: #f6d36b; }";
const char* const kDeadStyle = "QLabel { color: white; background: #c0161b; padding: 0 8px; font-weight: bold; }";
const char* const kEntryStyle = "QLabel { border-left: 1px solid #9a9a9a; padding: 0 6px; }";
const char* const kNoticeStyle = "QLabel { color: black; background: #8fc8ff; padding: 0 8px; }";
const char* const kHintStyle = "QLabel { color: #1f4e8c; border-left: 1px solid #9a9a9a; padding: 0 6px; }";
const char* const kBlackoutStyle = "QLabel { color: black; background: #f0b400; padding: 0 8px; font-weight: bold; }";
}  // namespace

CStatusLine::CStatusLine(QWidget* pParent)
    : QStatusBar(pParent),
      m_fnSource(DmxStatusSnapshot),
      m_fnLog([](const QString& strLine) {
          std::fprintf(stderr, "kalvo-cf: %s\n", strLine.toLocal8Bit().constData());
      })
{
    // The window is sized to the desk: nothing to grip.
    setSizeGripEnabled(false);
    m_pSummary = NewLabel();
    addWidget(m_pSummary);
    m_pBlackout = NewLabel();
    m_pBlackout->setText(CDeviceStatusText::BlackoutText());
    m_pBlackout->setStyleSheet(QLatin1String(kBlackoutStyle));
    m_pBlackout->hide();
    addWidget(m_pBlackout);
    m_pNotice = NewLabel();
    m_pNotice->setStyleSheet(QLatin1String(kNoticeStyle));
    m_pNotice->hide();
    addWidget(m_pNotice);
    // Sets the summary once with no devices, so it has its text, style and tooltip before the
    // first poll.
    SetSummary(false, false, CDeviceStatusText::SummaryDetails({}));
    // The hint takes the room left between the devices and the remote
    // inputs; a long one is cut there (whole in its tooltip) rather than
    // widening the window.
    m_pHint = NewLabel();
    m_pHint->setStyleSheet(QLatin1String(kHintStyle));
    // The Ignored horizontal policy lets the layout shrink the hint below its text width, which is
    // what cuts a long hint.
    m_pHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pHint->hide();
    // Stretch factor 1 gives the hint the free width among the permanent widgets.
    addPermanentWidget(m_pHint, 1);
    // Remote inputs sit at the right end, apart from the devices.
    m_pRemote = NewLabel();
    m_pRemote->setStyleSheet(QLatin1String(kEntryStyle));
    m_pRemote->hide();
    addPermanentWidget(m_pRemote);

    // Poll takes its times from this monotonic clock, so the rate windows measure elapsed time,
    // not wall-clock time.
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(m_clock.elapsed()); });
    m_timer.start(kPeriodMs);
}

QLabel* CStatusLine::NewLabel()
{
    auto* pLabel = new QLabel(this);
    // Device strings are shown as typed, never as markup.
    pLabel->setTextFormat(Qt::PlainText);
    // The status line filters every label's events, which is how eventFilter sees clicks on any of
    // them.
    pLabel->installEventFilter(this);
    return pLabel;
}

void CStatusLine::Poll(qint64 nNowMs)
{
    // Cleared before Update, so afterwards it tells whether this poll changed something visible or
    // logged.
    m_bStateChanged = false;
    Update(nNowMs);
    // For example, with the timer at the rest period, a device going dead sets the flag, and
    // Quicken brings back kPeriodMs. Each quiet poll counts up, and the interval check means the
    // timer is restarted at the rest period only once.
    if (m_bStateChanged)
        Quicken();
    else if (++m_nQuietPolls >= kQuietUpdatesToRest && m_timer.interval() != kRestPeriodMs)
        m_timer.start(kRestPeriodMs);
}

void CStatusLine::Quicken()
{
    m_nQuietPolls = 0;
    // Restarting only when the interval differs keeps a running fast timer from being reset on
    // every change.
    if (m_timer.interval() != kPeriodMs)
        m_timer.start(kPeriodMs);
}

void CStatusLine::SetBlackout(bool bOn)
{
    m_pBlackout->setVisible(bOn);
}

void CStatusLine::SetNotice(const QString& strText, const QString& strTip)
{
    m_pNotice->setText(strText);
    m_pNotice->setToolTip(strTip);
    m_pNotice->setVisible(!strText.isEmpty());
}

void CStatusLine::SetSummary(bool bLive, bool bConfirmed, const QString& strDetails)
{
    // Text and style are rebuilt only on the first call, or when live or confirmed flips. Only
    // this counts as a state change; a new tooltip alone never does.
    if (!m_bSummaryShown || bLive != m_bLive || bConfirmed != m_bConfirmed) {
        m_bStateChanged = true;
        m_pSummary->setText(QStringLiteral("\u25CF ") + CDeviceStatusText::SummaryText(bLive, bConfirmed));
        m_pSummary->setStyleSheet(QLatin1String(!bLive ? kDeadStyle : bConfirmed ? kLiveStyle : kUnconfirmedStyle));
    }
    m_bSummaryShown = true;
    m_bLive = bLive;
    m_bConfirmed = bConfirmed;
    if (m_pSummary->toolTip() != strDetails)
        m_pSummary->setToolTip(strDetails);
}

double CStatusLine::RateOf(int i, const CDmxDeviceStatus& status, qint64 nNowMs)
{
    if (i >= m_arrRates.size())
        m_arrRates.resize(i + 1);
    Rate& rate = m_arrRates[i];
    // A different device or universe in this slot, or a frame counter that went back, restarts the
    // measurement and returns -1, meaning no rate yet.
    if (rate.strDevice != status.strDevice || rate.nUniverse != status.nUniverse || status.nFramesSent < rate.nFrames) {
        rate = Rate{status.strDevice, status.nUniverse, status.nFramesSent, nNowMs, -1};
        return -1;
    }
    const qint64 nSpan = nNowMs - rate.nSinceMs;
    // The rate is recomputed only once a whole window has passed, from the frames sent over that
    // span; between windows the last rate is returned. For example, 440 more frames over a 1000 ms
    // span give 440.0.
    if (nSpan >= kRateWindowMs) {
        rate.dFps = static_cast<double>(status.nFramesSent - rate.nFrames) * 1000.0 / static_cast<double>(nSpan);
        rate.nFrames = status.nFramesSent;
        rate.nSinceMs = nNowMs;
    }
    return rate.dFps;
}

void CStatusLine::Update(qint64 nNowMs)
{
    const QVector<CDmxDeviceStatus> arrStatus = m_fnSource ? m_fnSource() : QVector<CDmxDeviceStatus>();
    SetSummary(CDeviceStatusText::IsLive(arrStatus), CDeviceStatusText::IsConfirmed(arrStatus),
               CDeviceStatusText::SummaryDetails(arrStatus));
    // The summary is logged only when its text differs from the last one logged, so each
    // transition gets one line.
    const QString strSummary = CDeviceStatusText::SummaryText(m_bLive, m_bConfirmed);
    if (strSummary != m_strLoggedSummary && m_fnLog)
        m_fnLog(tr("DMX出力: %1").arg(strSummary));
    m_strLoggedSummary = strSummary;
    UpdateRemote();
    UpdateHint();

    // Entry labels, rates and logged states are resized to the device count, so index i in each
    // belongs to device i. Surplus labels are deleted, and new ones are added to the bar.
    while (m_arrEntries.size() > arrStatus.size())
        delete m_arrEntries.takeLast();
    while (m_arrEntries.size() < arrStatus.size()) {
        QLabel* pEntry = NewLabel();
        pEntry->setStyleSheet(QLatin1String(kEntryStyle));
        addWidget(pEntry);
        m_arrEntries.append(pEntry);
    }
    m_arrRates.resize(arrStatus.size());
    while (m_arrLogged.size() > arrStatus.size())
        m_arrLogged.removeLast();
    while (m_arrLogged.size() < arrStatus.size())
        m_arrLogged.append(QString());
    for (int i = 0; i < arrStatus.size(); ++i) {
        const QString strText = CDeviceStatusText::Entry(arrStatus[i], RateOf(i, arrStatus[i], nNowMs));
        const QString strTip = CDeviceStatusText::Details(arrStatus[i]);
        // The logged state is the short device name and its state text, not the entry text. So a
        // changing frame rate alone is neither logged nor counted as a state change.
        const QString strState = CDeviceStatusText::ShortDevice(arrStatus[i].strDevice) + QStringLiteral(": ") +
                                 CDeviceStatusText::StateText(arrStatus[i]);
        if (strState != m_arrLogged[i]) {
            m_bStateChanged = true;
            if (m_fnLog)
                m_fnLog(strState);
        }
        m_arrLogged[i] = strState;
        // Only what changed is set: an unchanged label is not repainted.
        if (m_arrEntries[i]->text() != strText)
            m_arrEntries[i]->setText(strText);
        if (m_arrEntries[i]->toolTip() != strTip)
            m_arrEntries[i]->setToolTip(strTip);
        // Amber while it sends and nothing is known to take the frames.
        const bool bUnconfirmed = arrStatus[i].state == CDmxDeviceStatus::State::Live &&
                                  !CDeviceStatusText::IsConfirmed(arrStatus[i]);
        const QLatin1String style(bUnconfirmed ? kUnconfirmedEntryStyle : kEntryStyle);
        if (m_arrEntries[i]->styleSheet() != style)
            m_arrEntries[i]->setStyleSheet(style);
    }
}

void CStatusLine::UpdateRemote()
{
    const CRemoteHub::Status status = m_fnRemote ? m_fnRemote() : CRemoteHub::Status();
    const CWebRemote::Status web = m_fnWeb ? m_fnWeb() : CWebRemote::Status();
    // The remote part is shown when OSC listens, any MIDI device is configured, remote control is
    // paused, or the web remote is on. Otherwise it is hidden, though its text and tooltip are
    // still kept current.
    const bool bShown = status.bOscOn || status.nMidiDevices > 0 || status.bPaused || web.bOn;
    QStringList arrParts;
    QStringList arrTips;
    if (status.bPaused) {
        arrParts << tr("リモート操作 一時停止中");
        arrTips << tr("リモート操作は一時停止中です (ツール → リモート操作を一時停止 で再開)。"
                      "行わなかった要求: %1")
                       .arg(status.nPausedDropped);
    }
    if (status.bOscOn) {
        arrParts << tr("OSC 受信中 (購読 %1)").arg(status.nOscClients);
        arrTips << tr("OSC: %1 で受信中、購読しているクライアント %2、無視したメッセージ %3")
                       .arg(status.strOscWhere)
                       .arg(status.nOscClients)
                       .arg(status.nOscRefused);
        if (status.bOscAllowAll)
            arrTips << tr("許可するホストの指定がありません: ネットワーク上の誰でもステージを変更できます");
    }
    if (status.bOscOn || status.nMidiDevices > 0) {
        // The recent-clients line is added only while OSC or MIDI is in use.
        arrTips << (status.arrRecent.isEmpty() ? tr("この1分間に変更したクライアントはありません")
                                               : tr("この1分間に変更したクライアント: %1")
                                                     .arg(status.arrRecent.join(QStringLiteral(", "))));
    }
    if (status.nMidiDevices > 0) {
        arrParts << tr("MIDI %1/%2").arg(status.nMidiOpen).arg(status.nMidiDevices);
        arrTips << tr("MIDI: 設定された機器 %1 のうち %2 を開いています").arg(status.nMidiDevices).arg(status.nMidiOpen);
    }
    if (web.bOn) {
        arrParts << tr("Web %1 (%2)").arg(web.strUrl).arg(web.nPages);
        arrTips << tr("Webリモート: %1 で公開中、接続中のページ %2、ペアリングした端末 %3")
                       .arg(web.strUrl)
                       .arg(web.nPages)
                       .arg(web.nDevices);
    }
    const QString strText = arrParts.join(QStringLiteral("  "));
    const QString strTip = arrTips.join(QLatin1Char('\n'));
    // Only a change of the visible text counts as a state change. A tooltip-only change, such as a
    // new refused count, does not speed up polling.
    if (m_pRemote->text() != strText) {
        m_bStateChanged = true;
        m_pRemote->setText(strText);
    }
    if (m_pRemote->toolTip() != strTip)
        m_pRemote->setToolTip(strTip);
    // Compared through isVisibleTo(this), so the check does not depend on whether the window
    // itself is shown.
    if (m_pRemote->isVisibleTo(this) != bShown)
        m_pRemote->setVisible(bShown);
}

void CStatusLine::UpdateHint()
{
    const QString strHint = m_fnHint ? m_fnHint() : QString();
    if (m_pHint->text() != strHint) {
        m_bStateChanged = true;
        m_pHint->setText(strHint);
        m_pHint->setToolTip(strHint);
    }
    // True when the hint is shown but empty, or hidden but not empty; only then is its visibility
    // changed.
    if (m_pHint->isVisibleTo(this) == strHint.isEmpty())
        m_pHint->setVisible(!strHint.isEmpty());
}

bool CStatusLine::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // A click shows the same text as the tooltip, at once.
    if (pEvent->type() == QEvent::MouseButtonRelease) {
        auto* pLabel = qobject_cast<QLabel*>(pWatched);
        // Only a label with a tooltip consumes the release; other events and labels go on to
        // QStatusBar.
        if (pLabel && !pLabel->toolTip().isEmpty()) {
            QToolTip::showText(static_cast<QMouseEvent*>(pEvent)->globalPosition().toPoint(), pLabel->toolTip(),
                               pLabel);
            return true;
        }
    }
    return QStatusBar::eventFilter(pWatched, pEvent);
}
