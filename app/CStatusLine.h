#pragma once
// The status line below the desk: a lamp that says whether dimmers 1-512 go
// out, "blackout" while the output is blacked out, and one entry per
// configured device (its string in short, state, frame rate, input). It
// copies the refresh's status snapshot four times a second, once a second
// while nothing changes; a tooltip, or a
// click, gives the whole story of an entry. Each change of state is also
// written to the log (stderr), for a desk started from a terminal or a
// service, and for the record after a show. While faders that are up light
// nothing, a plain hint says why (CFirstLightHint).
#include "output/CDmxDeviceStatus.h"
#include "remote/CRemoteHub.h"
#include "web/CWebRemote.h"

#include <QElapsedTimer>
#include <QList>
#include <QStatusBar>
#include <QTimer>
#include <QVector>

#include <functional>

class QLabel;

class CStatusLine : public QStatusBar
{
    Q_OBJECT
public:
    using SnapshotSource = std::function<QVector<CDmxDeviceStatus>()>;
    // The remote inputs' state (OSC and MIDI), or none while the desk has no hub.
    using RemoteSource = std::function<CRemoteHub::Status()>;
    // Four updates a second while anything on the line changes or the desk
    // is played; one a second once it has rested for a second.
    static constexpr int kPeriodMs = 250;
    static constexpr int kRestPeriodMs = 1000;
    static constexpr int kQuietUpdatesToRest = 4;
    // A frame rate is measured over at least this long.
    static constexpr int kRateWindowMs = 1000;

    explicit CStatusLine(QWidget* pParent = nullptr);

    // Where the snapshots come from (the refresh's, unless a test says otherwise).
    void SetSnapshotSource(SnapshotSource fnSource) { m_fnSource = std::move(fnSource); }
    // Where changes of state are written (stderr, unless a test says otherwise).
    void SetLog(std::function<void(const QString&)> fnLog) { m_fnLog = std::move(fnLog); }
    void SetRemoteSource(RemoteSource fnSource) { m_fnRemote = std::move(fnSource); }
    // The web remote's state, shown with the remote inputs.
    using WebSource = std::function<CWebRemote::Status()>;
    void SetWebSource(WebSource fnSource) { m_fnWeb = std::move(fnSource); }
    // A plain hint about the desk (why nothing lights), or empty for none.
    using HintSource = std::function<QString()>;
    void SetHintSource(HintSource fnSource) { m_fnHint = std::move(fnSource); }
    void SetBlackout(bool bOn);
    // A notice the operator must see (the stage recovered after a crash, the
    // stage journal failing); empty text takes it away.
    void SetNotice(const QString& strText, const QString& strTip);
    QLabel* GetNotice() const { return m_pNotice; }
    // One update from a fresh snapshot, at nNowMs on a steady clock.
    void Update(qint64 nNowMs);
    // An update on the timer: it also sets when the next one comes.
    void Poll(qint64 nNowMs);
    // The desk changed: updates come four a second again.
    void Quicken();
    int PeriodMs() const { return m_timer.interval(); }

    // What the operator sees.
    bool IsLive() const { return m_bLive; }
    // Live, and something is known to take the frames (green, not amber).
    bool IsConfirmed() const { return m_bConfirmed; }
    QLabel* GetSummary() const { return m_pSummary; }
    QLabel* GetBlackout() const { return m_pBlackout; }
    // OSC and MIDI: hidden while neither is in use.
    QLabel* GetRemote() const { return m_pRemote; }
    // The hint: hidden while there is none.
    QLabel* GetHint() const { return m_pHint; }
    const QList<QLabel*>& GetEntries() const { return m_arrEntries; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    struct Rate
    {
        QString strDevice;
        int nUniverse = -1;
        quint64 nFrames = 0;
        qint64 nSinceMs = 0;
        double dFps = -1;
    };
    void SetSummary(bool bLive, bool bConfirmed, const QString& strDetails);
    QLabel* NewLabel();
    double RateOf(int i, const CDmxDeviceStatus& status, qint64 nNowMs);

    void UpdateRemote();
    void UpdateHint();

    SnapshotSource m_fnSource;
    RemoteSource m_fnRemote;
    WebSource m_fnWeb;
    HintSource m_fnHint;
    std::function<void(const QString&)> m_fnLog;
    QStringList m_arrLogged;  // per entry, the state last written to the log
    QString m_strLoggedSummary;
    QLabel* m_pSummary;
    QLabel* m_pBlackout;
    QLabel* m_pNotice;
    QLabel* m_pRemote;
    QLabel* m_pHint;
    QList<QLabel*> m_arrEntries;
    QVector<Rate> m_arrRates;
    bool m_bLive = false;
    bool m_bConfirmed = false;
    bool m_bSummaryShown = false;
    // Since the last poll: a state, a remote input or the hint changed (a
    // frame rate or a tooltip alone does not count).
    bool m_bStateChanged = false;
    int m_nQuietPolls = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
