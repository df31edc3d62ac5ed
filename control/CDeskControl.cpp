#include "control/CDeskControl.h"

#include "console/CConsoleView.h"
#include "console/CVudConsole.h"
#include "desk/CChanModule.h"
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CVud.h"
#include "desk/CVudFader.h"
#include "output/DmxMaster.h"
#include "show/CKalvoCFDoc.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QTimer>

#include <algorithm>

namespace {
int clampLevel(int n)
{
    return std::clamp(n, 0, 255);
}
}  // namespace

CDeskControl::CDeskControl(CVudConsole* pConsole)
    : m_pConsole(pConsole), m_clock([] { return std::chrono::steady_clock::now(); }),
      m_pTimer(std::make_unique<QTimer>())
{
    m_pTimer->setSingleShot(true);
    m_pTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_pTimer.get(), &QTimer::timeout, [this] { StepFade(); });
    // Start from the desk as it is, so the first report is of a real change.
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 24; ++c)
            m_snap.nFaders[r - 1][c] = GetFader(r, c);
    }
    for (int n = 0; n <= 1; ++n) {
        m_snap.nLevers[n] = GetLever(n);
        m_snap.nRows[n] = GetSelectedRow(n);
    }
    m_snap.bLinked = IsLinked();
}

CDeskControl::~CDeskControl() = default;

// ---- faders -------------------------------------------------------------------

bool CDeskControl::SetFader(int nRow, int nChannel, int nLevel)
{
    if (nRow < 1 || nRow > 3 || nChannel < 1 || nChannel > 24 || nLevel < 0 || nLevel > 255 || !m_pConsole)
        return false;
    CVudFader* pFader = m_pConsole->m_aStrips[nChannel]->GetFader(nRow);
    if (!pFader)
        return false;
    if (pFader->GetLevel() != nLevel) {
        if (CKalvoCFDoc* pDoc = m_pConsole->m_pView ? m_pConsole->m_pView->GetDocument() : nullptr)
            pDoc->SetModifiedFlag();
        pFader->MoveTo(nLevel);
        CVud* pRow = pFader->GetRow();
        if (pRow && (pRow->GetLeverState(0) == CVud::LEVER_LIVE || pRow->GetLeverState(1) == CVud::LEVER_LIVE))
            m_pConsole->UpdateLevel(nChannel);
    }
    SyncFromDesk();
    return true;
}

int CDeskControl::GetFader(int nRow, int nChannel) const
{
    if (nRow < 1 || nRow > 3 || nChannel < 1 || nChannel > 24 || !m_pConsole)
        return -1;
    CVudFader* pFader = m_pConsole->m_aStrips[nChannel]->GetFader(nRow);
    return pFader ? pFader->GetLevel() : -1;
}

bool CDeskControl::StepFader(int nRow, int nChannel, int nDelta)
{
    const int nLevel = GetFader(nRow, nChannel);
    return nLevel >= 0 && SetFader(nRow, nChannel, clampLevel(nLevel + nDelta));
}

// ---- levers -------------------------------------------------------------------

CCross1Fader* CDeskControl::Lever(int nLever) const
{
    if (!m_pConsole || nLever < 0 || nLever >= m_pConsole->m_aLevers.GetSize())
        return nullptr;
    return m_pConsole->m_aLevers[nLever];
}

void CDeskControl::MoveLever(int nLever, int nLevel)
{
    CCross1Fader* pLever = Lever(nLever);
    CCrossFader* pCross = m_pConsole->m_pCrossFader;
    CRect rcLink;
    pCross->GetLinkRect(rcLink);
    pLever->MoveTo(nLevel);
    pCross->InvalidateLink(rcLink);
    pLever->SelectRow(pLever->GetSelectedRow());
}

bool CDeskControl::SetLever(int nLever, int nLevel)
{
    CCross1Fader* pLever = Lever(nLever);
    if (!pLever || nLevel < 0 || nLevel > 255)
        return false;
    StopFade();
    const int nOld = pLever->GetLevel();
    MoveLever(nLever, nLevel);
    bool bLive = pLever->GetSelectedRow() >= 1;
    if (IsLinked()) {
        // The same displacement on screen: lever B's scale runs the other way.
        const int nUp = pLever->IsReversed() ? nOld - nLevel : nLevel - nOld;
        CCross1Fader* pPartner = Lever(1 - nLever);
        const int nPartner = pPartner->GetLevel() + (pPartner->IsReversed() ? -nUp : nUp);
        MoveLever(1 - nLever, clampLevel(nPartner));
        bLive = bLive || pPartner->GetSelectedRow() >= 1;
    }
    if (bLive)
        m_pConsole->UpdateAllLevels();
    SyncFromDesk();
    return true;
}

int CDeskControl::GetLever(int nLever) const
{
    CCross1Fader* pLever = Lever(nLever);
    return pLever ? pLever->GetLevel() : -1;
}

bool CDeskControl::StepLever(int nLever, int nUp)
{
    CCross1Fader* pLever = Lever(nLever);
    if (!pLever)
        return false;
    const int nLevel = pLever->GetLevel() + (pLever->IsReversed() ? -nUp : nUp);
    return SetLever(nLever, clampLevel(nLevel));
}

bool CDeskControl::SelectRow(int nLever, int nRow)
{
    CCross1Fader* pLever = Lever(nLever);
    if (!pLever || nRow < 0 || nRow > 3)
        return false;
    pLever->SelectRow(nRow);
    // As a click on the row button: the mix changes only with the lever up.
    if (pLever->GetLampState() == CVud::LEVER_LIVE)
        m_pConsole->UpdateAllLevels();
    SyncFromDesk();
    return true;
}

int CDeskControl::GetSelectedRow(int nLever) const
{
    CCross1Fader* pLever = Lever(nLever);
    return pLever ? pLever->GetSelectedRow() : -1;
}

void CDeskControl::SetLinked(bool bLinked)
{
    if (m_pConsole && m_pConsole->m_pCrossFader)
        m_pConsole->m_pCrossFader->SetLinked(bLinked);
    SyncFromDesk();
}

bool CDeskControl::IsLinked() const
{
    return m_pConsole && m_pConsole->m_pCrossFader && m_pConsole->m_pCrossFader->IsLinked();
}

int CDeskControl::GetChannelLevel(int nChannel) const
{
    if (!m_pConsole || nChannel < 1 || nChannel > 24)
        return -1;
    return m_pConsole->m_aStrips[nChannel]->GetLevel();
}

// ---- master and blackout --------------------------------------------------------

bool CDeskControl::SetMaster(int nLevel)
{
    if (nLevel < 0 || nLevel > 255)
        return false;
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
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = Lever(n);
        if (pLever && (pLever->IsGrabbed() || pLever->IsFollowing()))
            return true;
    }
    return false;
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
        if (!m_bGoRefused) {
            m_bGoRefused = true;
            EmitFade();
        }
        return;
    }
    const auto now = m_clock();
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
    if (nA != GetLever(0) || nB != GetLever(1)) {
        MoveLever(0, nA);
        MoveLever(1, nB);
        if (GetSelectedRow(0) >= 1 || GetSelectedRow(1) >= 1)
            m_pConsole->UpdateAllLevels();
    }
    if (bDone)
        m_fade.Finish();
    SyncFromDesk();
    if (bDone || nPermille != m_nLastPermille)
        EmitFade();
    if (!bDone)
        ArmTimer();
}

void CDeskControl::ArmTimer()
{
    // Wake at the step interval, or exactly at the end if that comes first.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_fade.Remaining(m_clock()));
    const long long nMs = std::clamp<long long>(left.count(), 0, kFadeStepMs);
    m_pTimer->start(static_cast<int>(nMs));
}

void CDeskControl::StopFade()
{
    if (m_fade.GetState() == CGoFade::IDLE)
        return;
    m_fade.Stop();
    m_pTimer->stop();
    EmitFade();
}

void CDeskControl::EmitFade()
{
    const int nPermille = m_fade.GetState() == CGoFade::IDLE ? 0 : m_fade.Permille(m_clock());
    m_nLastPermille = nPermille;
    Emit({Change::FADE, m_fade.GetState(), 0, nPermille});
}

void CDeskControl::RestorePausedFade(const CGoFade::Record& record)
{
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
    for (QChar& ch : str) {
        if (ch.unicode() >= 0xFF10 && ch.unicode() <= 0xFF19)
            ch = QChar(u'0' + (ch.unicode() - 0xFF10));
        else if (ch == QChar(0xFF0E))
            ch = QChar(u'.');
    }
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})?(?:\\.([0-9])?)?$"));
    const QRegularExpressionMatch m = re.match(str);
    if (str.isEmpty() || str == QStringLiteral(".") || !m.hasMatch())
        return false;
    nTenths = m.captured(1).toInt() * 10 + m.captured(2).toInt();
    return true;
}

bool CDeskControl::SetFadeTimeText(const QString& strText, QString* pError)
{
    int nTenths = 0;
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
    return QStringLiteral("%1.%2").arg(nTenths / 10).arg(nTenths % 10);
}

// ---- wheel --------------------------------------------------------------------

int CDeskControl::LeverAt(int xDesk, int yDesk) const
{
    int nBest = -1;
    int nBestDistance = 0;
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = Lever(n);
        if (!pLever)
            continue;
        CRect rcKnob;
        pLever->GetKnobRect(rcKnob);
        const int nReach = pLever->GetTravel() / 2 + rcKnob.Height() / 2;
        const int dx = std::abs(xDesk - pLever->GetX());
        if (dx > pLever->GetWidth() / 2 || std::abs(yDesk - pLever->GetY()) > nReach)
            continue;
        if (nBest < 0 || dx < nBestDistance) {
            nBest = n;
            nBestDistance = dx;
        }
    }
    return nBest;
}

bool CDeskControl::WheelAt(int xDesk, int yDesk, int nNotches, bool bCoarse)
{
    if (!m_pConsole || nNotches == 0)
        return false;
    const int nStep = nNotches * (bCoarse ? 10 : 1);
    for (CVudFader* pFader : m_pConsole->m_aFaders) {
        if (std::abs(xDesk - pFader->GetX()) * 2 < m_pConsole->m_nPitch &&
            std::abs(yDesk - pFader->GetY()) * 2 <= pFader->GetHeight()) {
            const CVud* pRow = pFader->GetRow();
            return StepFader(pRow ? pRow->GetNumber() : 0, pFader->GetChannel(), nStep);
        }
    }
    const int nLever = LeverAt(xDesk, yDesk);
    return nLever >= 0 && StepLever(nLever, nStep);
}

// ---- listeners ------------------------------------------------------------------

void CDeskControl::SyncFromDesk()
{
    if (!m_pConsole)
        return;
    // The hand wins: a lever taken by the pointer ends the fade where it is.
    const bool bHeld = IsLeverHeld();
    if (bHeld && m_fade.GetState() != CGoFade::IDLE)
        StopFade();
    if (!bHeld && m_bGoRefused) {
        m_bGoRefused = false;
        EmitFade();
    }
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 24; ++c) {
            const int nLevel = GetFader(r, c);
            if (nLevel != m_snap.nFaders[r - 1][c]) {
                m_snap.nFaders[r - 1][c] = nLevel;
                Emit({Change::FADER, r, c, nLevel});
            }
        }
    }
    for (int n = 0; n <= 1; ++n) {
        const int nLevel = GetLever(n);
        if (nLevel != m_snap.nLevers[n]) {
            m_snap.nLevers[n] = nLevel;
            Emit({Change::LEVER, n, 0, nLevel});
        }
        const int nRow = GetSelectedRow(n);
        if (nRow != m_snap.nRows[n]) {
            m_snap.nRows[n] = nRow;
            Emit({Change::ROW, n, 0, nRow});
        }
    }
    if (IsLinked() != m_snap.bLinked) {
        m_snap.bLinked = IsLinked();
        Emit({Change::LINK, 0, 0, m_snap.bLinked ? 1 : 0});
    }
}

int CDeskControl::AddListener(Listener listener)
{
    const int nId = m_nNextListener++;
    m_listeners.emplace_back(nId, std::move(listener));
    return nId;
}

void CDeskControl::RemoveListener(int nId)
{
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
    m_clock = std::move(clock);
}
