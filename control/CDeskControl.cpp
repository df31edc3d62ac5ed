/*
 * Links outside inputs (the wheel, the GO button, the fade-time text, master and blackout) to the
 * console and the DMX output. Setters check ranges, then hand the change to the console's one door
 * or to the Dmx functions. Every change reaches the listeners as a Change through Emit: the
 * control's own changes are emitted directly, and the console's arrive through the nested
 * CConsoleWatch observer registered in the constructor. GO drives a CGoFade with a single-shot
 * timer: StepFade reads the levels due at the clock's time, moves the levers, reports progress and
 * re-arms the timer. A lever taken by a hand stops the fade and refuses GO until it is let go.
 */
#include "control/CDeskControl.h"

#include "console/CConsoleView.h"
#include "console/CDeskObserver.h"
#include "console/CVudConsole.h"
#include "output/DmxMaster.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QTimer>

#include <algorithm>

// The console's observer: what it tells reaches the listeners as changes.
class CDeskControl::CConsoleWatch : public CDeskObserver
{
public:
    // The control owns this watcher through m_pWatch and unregisters it from the console in its
    // destructor.
    explicit CConsoleWatch(CDeskControl& control) : m_control(control) {}
    void OnFaderChanged(int nRow, int nChannel, int nLevel) override
    {
        m_control.Emit({Change::FADER, nRow, nChannel, nLevel});
    }
    void OnLeverChanged(int nLever, int nLevel) override { m_control.Emit({Change::LEVER, nLever, 0, nLevel}); }
    void OnRowChanged(int nLever, int nRow) override { m_control.Emit({Change::ROW, nLever, 0, nRow}); }
    void OnLinkChanged(bool bLinked) override { m_control.Emit({Change::LINK, 0, 0, bLinked ? 1 : 0}); }
    // A held lever is not passed on as a Change; it goes to the control's GO handling.
    void OnLeverHeld(bool bHeld) override { m_control.OnLeverHeld(bHeld); }

private:
    CDeskControl& m_control;
};

namespace {
int clampLevel(int n)
{
    // Stops wheel steps at the ends, e.g. 250 + 10 gives 255.
    return std::clamp(n, 0, 255);
}
}  // namespace

CDeskControl::CDeskControl(CVudConsole* pConsole)
    : m_pConsole(pConsole), m_clock([] { return std::chrono::steady_clock::now(); }),
      m_pTimer(std::make_unique<QTimer>())
{
    // Single shot: each StepFade arms the next wake itself, so ticks never pile up behind a slow
    // step.
    m_pTimer->setSingleShot(true);
    m_pTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_pTimer.get(), &QTimer::timeout, [this] { StepFade(); });
    m_pWatch = std::make_unique<CConsoleWatch>(*this);
    // Without a console, every fader, lever and row call answers -1 or false, and Go does nothing.
    if (m_pConsole)
        m_pConsole->AddObserver(m_pWatch.get());
}

CDeskControl::~CDeskControl()
{
    if (m_pConsole)
        m_pConsole->RemoveObserver(m_pWatch.get());
}

// ---- faders -------------------------------------------------------------------

bool CDeskControl::SetFader(int nRow, int nChannel, int nLevel)
{
    // GetFader gives -1 both for a missing console and for a row or channel out of range, so past
    // this check m_pConsole is usable.
    const int nNow = GetFader(nRow, nChannel);
    if (nNow < 0 || nLevel < 0 || nLevel > 255)
        return false;
    // Unchanged, the show stays as it is.
    if (nNow != nLevel)
        m_pConsole->SetFader(nRow, nChannel, nLevel);
    return true;
}

int CDeskControl::GetFader(int nRow, int nChannel) const
{
    return m_pConsole ? m_pConsole->GetFader(nRow, nChannel) : -1;
}

bool CDeskControl::StepFader(int nRow, int nChannel, int nDelta)
{
    const int nLevel = GetFader(nRow, nChannel);
    // e.g. 250 with delta +10 is clamped to 255 before SetFader checks it.
    return nLevel >= 0 && SetFader(nRow, nChannel, clampLevel(nLevel + nDelta));
}

// ---- levers -------------------------------------------------------------------

bool CDeskControl::SetLever(int nLever, int nLevel)
{
    if (GetLever(nLever) < 0 || nLevel < 0 || nLevel > 255)
        return false;
    // A lever set from outside ends a running or paused GO fade where it is; otherwise the next
    // fade step would move the lever away again.
    StopFade();
    m_pConsole->MoveLever(nLever, nLevel);
    return true;
}

int CDeskControl::GetLever(int nLever) const
{
    return m_pConsole ? m_pConsole->GetLever(nLever) : -1;
}

bool CDeskControl::StepLever(int nLever, int nUp)
{
    const int nLevel = GetLever(nLever);
    if (nLevel < 0)
        return false;
    // Lever B's scale is reversed, so "up" lowers its level: nUp 10 on B at 100 gives 90.
    return SetLever(nLever, clampLevel(nLevel + (m_pConsole->IsLeverReversed(nLever) ? -nUp : nUp)));
}

bool CDeskControl::SelectRow(int nLever, int nRow)
{
    // Row 0 is OFF and 1..3 are the preset rows; GetLever checks the lever index and the console.
    if (GetLever(nLever) < 0 || nRow < 0 || nRow > 3)
        return false;
    m_pConsole->SelectRow(nLever, nRow);
    return true;
}

int CDeskControl::GetSelectedRow(int nLever) const
{
    return m_pConsole ? m_pConsole->GetSelectedRow(nLever) : -1;
}

void CDeskControl::SetLinked(bool bLinked)
{
    if (m_pConsole)
        m_pConsole->SetLinked(bLinked);
}

bool CDeskControl::IsLinked() const
{
    return m_pConsole && m_pConsole->IsLinked();
}

int CDeskControl::GetChannelLevel(int nChannel) const
{
    return m_pConsole ? m_pConsole->GetChannelLevel(nChannel) : -1;
}

// ---- master and blackout --------------------------------------------------------

bool CDeskControl::SetMaster(int nLevel)
{
    if (nLevel < 0 || nLevel > 255)
        return false;
    // Only a real change is emitted, so setting the same level again is silent.
    if (nLevel != DmxGetMaster()) {
        DmxSetMaster(static_cast<BYTE>(nLevel));
        Emit({Change::MASTER, 0, 0, nLevel});
    }
    return true;
}

int CDeskControl::GetMaster() const
{
    return DmxGetMaster();
}

void CDeskControl::StepMaster(int nDelta)
{
    SetMaster(clampLevel(GetMaster() + nDelta));
}

void CDeskControl::SetBlackout(bool bOn)
{
    if (bOn == DmxIsBlackout())
        return;
    DmxSetBlackout(bOn);
    Emit({Change::BLACKOUT, 0, 0, bOn ? 1 : 0});
}

bool CDeskControl::IsBlackout() const
{
    return DmxIsBlackout();
}

// ---- GO -----------------------------------------------------------------------

bool CDeskControl::IsLeverHeld() const
{
    return m_pConsole && m_pConsole->IsLeverHeld();
}

void CDeskControl::Go()
{
    if (!m_pConsole)
        return;
    // The hand wins, and GO says so: it is refused while a lever is held,
    // and the GO button shows the refusal until the lever is let go. Carried
    // out at the release instead, it would start a cue at a moment nobody
    // chose.
    if (IsLeverHeld()) {
        // The flag makes repeated presses during one hold emit only once; OnLeverHeld(false)
        // clears it.
        if (!m_bGoRefused) {
            m_bGoRefused = true;
            EmitFade();
        }
        return;
    }
    const auto now = m_clock();
    // GO toggles: a running fade pauses, a paused one resumes, and an idle one starts from the
    // levers' current levels, e.g. 25 tenths lasts 2500 ms.
    switch (m_fade.GetState()) {
    case CGoFade::RUNNING:
        m_fade.Pause(now);
        m_pTimer->stop();
        EmitFade();
        return;
    case CGoFade::PAUSED:
        m_fade.Resume(now);
        break;
    case CGoFade::IDLE:
        m_fade.Start(GetLever(0), GetLever(1), std::chrono::milliseconds(100LL * m_nFadeTenths), now);
        break;
    }
    // Resume and start step at once, so the levers move on the press itself and the timer gets
    // armed.
    StepFade();
}

void CDeskControl::GetGoTarget(int& nToA, int& nToB) const
{
    m_fade.NextTarget(GetLever(0), GetLever(1), nToA, nToB);
}

int CDeskControl::GetGoRow() const
{
    int nToA = 0;
    int nToB = 0;
    GetGoTarget(nToA, nToB);
    // Lever A up (or B down) brings A's row on stage; the other way, B's.
    return GetSelectedRow(nToA == 255 ? 0 : 1);
}

int CDeskControl::GetFadePermille() const
{
    // Idle always reads 0 without asking the fade or the clock.
    return m_fade.GetState() == CGoFade::IDLE ? 0 : m_fade.Permille(m_clock());
}

void CDeskControl::StepFade()
{
    if (m_fade.GetState() != CGoFade::RUNNING)
        return;
    const auto now = m_clock();
    int nA = 0;
    int nB = 0;
    const bool bDone = m_fade.LevelsAt(now, nA, nB);
    const int nPermille = m_fade.Permille(now);
    // Finished before the levers move, so the FADE change emitted below already carries the state
    // after the fade.
    if (bDone)
        m_fade.Finish();
    // The console is only called when a level differs, which spares it a repaint and observer
    // calls on ticks that move nothing.
    if (nA != GetLever(0) || nB != GetLever(1))
        m_pConsole->MoveLevers(nA, nB);
    // Progress goes out only when the permille changed or at the end, not on every tick.
    if (bDone || nPermille != m_nLastPermille)
        EmitFade();
    if (!bDone)
        ArmTimer();
}

void CDeskControl::ArmTimer()
{
    // Wake at the step interval, or exactly at the end if that comes first.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_fade.Remaining(m_clock()));
    // Rounding up keeps the wake from landing just before the end; e.g. 3.2 ms left gives 4 ms,
    // and time already past gives 0.
    const long long nMs = std::clamp<long long>(left.count(), 0, kFadeStepMs);
    m_pTimer->start(static_cast<int>(nMs));
}

void CDeskControl::StopFade()
{
    // An idle fade emits nothing.
    if (m_fade.GetState() == CGoFade::IDLE)
        return;
    m_fade.Stop();
    m_pTimer->stop();
    EmitFade();
}

void CDeskControl::EmitFade()
{
    const int nPermille = m_fade.GetState() == CGoFade::IDLE ? 0 : m_fade.Permille(m_clock());
    // Kept so that StepFade can skip progress that has not changed.
    m_nLastPermille = nPermille;
    Emit({Change::FADE, m_fade.GetState(), 0, nPermille});
}

void CDeskControl::RestorePausedFade(const CGoFade::Record& record)
{
    // A paused fade waits for GO, so no wake stays armed.
    m_pTimer->stop();
    m_fade.RestorePaused(record);
    EmitFade();
}

bool CDeskControl::SetFadeTime(int nTenths)
{
    if (nTenths < 0 || nTenths > kMaxFadeTenths)
        return false;
    if (nTenths != m_nFadeTenths) {
        m_nFadeTenths = nTenths;
        Emit({Change::FADE_TIME, 0, 0, nTenths});
    }
    return true;
}

bool CDeskControl::ParseFadeTime(const QString& strText, int& nTenths)
{
    // Full-width digits and point, as a Japanese input method types them.
    QString str = strText.trimmed();
    // e.g. full-width U+FF12 becomes '2'; the full-width point becomes '.'.
    for (QChar& ch : str) {
        if (ch.unicode() >= 0xFF10 && ch.unicode() <= 0xFF19)
            ch = QChar(u'0' + (ch.unicode() - 0xFF10));
        else if (ch == QChar(0xFF0E))
            ch = QChar(u'.');
    }
    // Up to two whole digits, then an optional point with at most one digit: "2", "2.", ".5" and
    // "12.3" match. The empty text and a lone point match too, so they are refused separately.
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})?(?:\\.([0-9])?)?$"));
    const QRegularExpressionMatch m = re.match(str);
    if (str.isEmpty() || str == QStringLiteral(".") || !m.hasMatch())
        return false;
    // A missing part captures as empty and reads 0: ".5" gives 5 tenths, "12.3" gives 123.
    nTenths = m.captured(1).toInt() * 10 + m.captured(2).toInt();
    return true;
}

bool CDeskControl::SetFadeTimeText(const QString& strText, QString* pError)
{
    int nTenths = 0;
    // On failure the time stays as it was, and the error message names that current time.
    if (!ParseFadeTime(strText, nTenths) || !SetFadeTime(nTenths)) {
        if (pError)
            *pError = QCoreApplication::translate("CDeskControl",
                                                  "フェード時間は 0.0～99.9 秒（0.1 秒単位）で入力してください。"
                                                  "時間は %1 秒のままです。")
                          .arg(FadeTimeText(m_nFadeTenths));
        return false;
    }
    return true;
}

QString CDeskControl::FadeTimeText(int nTenths)
{
    // e.g. 25 gives "2.5" and 7 gives "0.7".
    return QStringLiteral("%1.%2").arg(nTenths / 10).arg(nTenths % 10);
}

// ---- wheel --------------------------------------------------------------------

CDeskTarget CDeskControl::TargetAt(int x, int y) const
{
    return m_pConsole ? m_pConsole->HitTest(x, y) : CDeskTarget();
}

CDeskTarget CDeskControl::TargetAtDesk(int xDesk, int yDesk) const
{
    if (!m_pConsole)
        return {};
    const CPoint ptScroll = m_pConsole->m_pView ? m_pConsole->m_pView->GetScrollPosition() : CPoint();
    // HitTest wants the view's client coordinates, so the scroll is taken off: desk x 500 scrolled
    // by 120 becomes 380.
    return m_pConsole->HitTest(xDesk - ptScroll.x, yDesk - ptScroll.y);
}

int CDeskControl::LeverAt(int xDesk, int yDesk) const
{
    const CDeskTarget target = TargetAtDesk(xDesk, yDesk);
    return target.nKind == CDeskTarget::LEVER ? target.nLever : -1;
}

bool CDeskControl::WheelAt(int xDesk, int yDesk, int nNotches, bool bCoarse)
{
    if (nNotches == 0)
        return false;
    // A coarse notch moves ten levels, e.g. -3 notches coarse gives -30.
    const int nStep = nNotches * (bCoarse ? 10 : 1);
    const CDeskTarget target = TargetAtDesk(xDesk, yDesk);
    switch (target.nKind) {
    case CDeskTarget::FADER:
        return StepFader(target.nRow, target.nChannel, nStep);
    case CDeskTarget::LEVER:
        return StepLever(target.nLever, nStep);
    default:
        return false;
    }
}

// ---- what the console tells ---------------------------------------------------------

void CDeskControl::OnLeverHeld(bool bHeld)
{
    // The hand wins: a lever taken by a hand ends the fade where it is.
    if (bHeld)
        StopFade();
    else if (m_bGoRefused) {
        // The lever is let go, so the GO button's refusal display ends.
        m_bGoRefused = false;
        EmitFade();
    }
}

int CDeskControl::AddListener(Listener listener)
{
    // Ids only grow, so a removed id is not given out again.
    const int nId = m_nNextListener++;
    m_listeners.emplace_back(nId, std::move(listener));
    return nId;
}

void CDeskControl::RemoveListener(int nId)
{
    // An unknown id removes nothing.
    std::erase_if(m_listeners, [nId](const auto& entry) { return entry.first == nId; });
}

void CDeskControl::Emit(const Change& change)
{
    // A copy: a listener may add or remove listeners while it is told.
    const auto listeners = m_listeners;
    for (const auto& entry : listeners)
        entry.second(change);
}

void CDeskControl::SetClock(Clock clock)
{
    // The clock is the time source for starting, pausing and stepping the fade, for its progress
    // and for arming the timer.
    m_clock = std::move(clock);
}
