/*
 * Copies the desk's stage into a CStageState and back. Take reads the show, levers, rows, link,
 * master, blackout and fade time, plus any GO under way and the document's path and modified flag.
 * Restore replays these through CDeskControl in an order that keeps the levers independent, then
 * puts any fade back paused.
 */
#include "control/CStageSnapshot.h"

#include "control/CDeskControl.h"
#include "show/CKalvoCFDoc.h"
#include "show/CStageState.h"

#include <QDateTime>

#include <chrono>

CStageState CStageSnapshot::Take(const CDeskControl& control, const CKalvoCFDoc& doc)
{
    CStageState state;
    doc.GatherShow(state.m_show);
    for (int n = 0; n < 2; ++n) {
        state.m_nLevers[n] = control.GetLever(n);
        state.m_nRows[n] = control.GetSelectedRow(n);
    }
    state.m_bLinked = control.IsLinked();
    state.m_nMaster = control.GetMaster();
    state.m_bBlackout = control.IsBlackout();
    state.m_nFadeTenths = control.GetFadeTime();
    // Only a running or paused fade is recorded; an idle one leaves m_fade as CStageState builds
    // it.
    if (control.GetFadeState() != CGoFade::IDLE) {
        const CGoFade::Record record = control.GetFadeRecord();
        CStageState::Fade& fade = state.m_fade;
        fade.nState = control.GetFadeState() == CGoFade::RUNNING ? CStageState::Fade::RUNNING
                                                                 : CStageState::Fade::PAUSED;
        for (int n = 0; n < 2; ++n) {
            fade.nFrom[n] = record.nFrom[n];
            fade.nTo[n] = record.nTo[n];
        }
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        fade.nDurationMs = duration_cast<milliseconds>(record.duration).count();
        // Both values are truncated to whole milliseconds, and the cap keeps the stored elapsed
        // time no greater than the stored duration.
        fade.nElapsedMs = std::min<std::int64_t>(duration_cast<milliseconds>(record.elapsed).count(),
                                                 fade.nDurationMs);
    }
    state.m_strPathName = doc.GetPathName();
    state.m_bModified = doc.IsModified();
    state.m_nChangedMs = QDateTime::currentMSecsSinceEpoch();
    return state;
}

void CStageSnapshot::Restore(const CStageState& state, CDeskControl& control, CKalvoCFDoc& doc)
{
    doc.ApplyShow(state.m_show);
    // Each lever on its own first: linked, moving one would move the other.
    control.SetLinked(false);
    for (int n = 0; n < 2; ++n) {
        control.SelectRow(n, state.m_nRows[n]);
        control.SetLever(n, state.m_nLevers[n]);
    }
    // The link comes back only after both levers stand at their own levels.
    control.SetLinked(state.m_bLinked);
    control.SetMaster(state.m_nMaster);
    control.SetBlackout(state.m_bBlackout);
    // A fade saved as running also comes back paused; GO resumes it from its recorded elapsed
    // time.
    control.SetFadeTime(state.m_nFadeTenths);
    if (state.m_fade.nState != CStageState::Fade::NONE) {
        CGoFade::Record record;
        for (int n = 0; n < 2; ++n) {
            record.nFrom[n] = state.m_fade.nFrom[n];
            record.nTo[n] = state.m_fade.nTo[n];
        }
        record.duration = std::chrono::milliseconds(state.m_fade.nDurationMs);
        record.elapsed = std::chrono::milliseconds(state.m_fade.nElapsedMs);
        control.RestorePausedFade(record);
    }
    // The path is set only when it differs from the document's current one.
    if (state.m_strPathName != doc.GetPathName())
        doc.SetPathName(state.m_strPathName);
    // The modified flag is set last, so the restore calls above cannot leave it other than as
    // recorded.
    doc.SetModifiedFlag(state.m_bModified);
}
