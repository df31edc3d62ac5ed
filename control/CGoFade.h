#pragma once
// The arithmetic of a GO: both levers travel together from where they stand
// to one end, over a set time. Positions come from the elapsed time on a
// steady clock, never from counted steps, so a late step shortens nothing
// and stretches nothing. A pause freezes the elapsed time.
//
// A fade stopped by hand keeps its destination: the next GO finishes that
// cross-fade from wherever the hand left the levers, rather than choosing a
// direction from lever A's height (which, past half-way, would bring up a
// scene that was never part of the cue). Only once both levers stand at that
// destination does GO reverse.
#include <chrono>

class CGoFade
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    enum EState { IDLE = 0, RUNNING = 1, PAUSED = 2 };

    // Where a GO takes the levers when no stopped fade is waiting to be
    // finished: with lever A below half, A to full and B to 0 (both knobs
    // up); otherwise A to 0 and B to full (both knobs down).
    static void Target(int nLevelA, int& nToA, int& nToB);
    // Where the next GO takes levers standing at nA, nB: the destination of
    // a fade stopped by hand while the levers are not both there, otherwise
    // Target(nA). While a fade runs or is paused: its own destination.
    void NextTarget(int nA, int nB, int& nToA, int& nToB) const;

    void Start(int nFromA, int nFromB, Duration duration, TimePoint now);
    void Pause(TimePoint now);
    void Resume(TimePoint now);
    // The hand took a lever: the fade ends where it is, and its destination
    // waits for the next GO.
    void Stop();
    // The fade arrived (LevelsAt said so): nothing is left to finish.
    void Finish() { m_nState = IDLE; m_bUnfinished = false; }
    bool IsUnfinished() const { return m_bUnfinished; }

    // Lever levels at 'now'; true once the fade has arrived (it then
    // stays where it ended until started again).
    bool LevelsAt(TimePoint now, int& nA, int& nB) const;
    // 0..1000: how much of the fade time has gone.
    int Permille(TimePoint now) const;
    // Time left while running (zero when not running).
    Duration Remaining(TimePoint now) const;

    EState GetState() const { return m_nState; }

    // Where a fade stands, for the stage journal, and one put back paused
    // at that point (a GO under way when the program ended).
    struct Record
    {
        int nFrom[2] = {0, 0};
        int nTo[2] = {0, 0};
        Duration duration{};
        Duration elapsed{};
    };
    Record GetRecord(TimePoint now) const;
    void RestorePaused(const Record& record);

private:
    Duration Elapsed(TimePoint now) const;

    EState m_nState = IDLE;
    bool m_bUnfinished = false;  // stopped by hand short of m_nTo
    int m_nFrom[2] = {0, 0};
    int m_nTo[2] = {0, 0};
    Duration m_duration{};
    TimePoint m_start{};      // running: when elapsed time was zero
    Duration m_pausedAt{};    // paused: the elapsed time when paused
};
