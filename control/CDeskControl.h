#pragma once
// The one way in: every input that changes the desk (keys, wheel, remote
// protocols, the GO fade) calls this layer on the user-interface thread, and
// it goes through the console's own door (the operations the pointer and
// touch use too), so mixing, lamps, displays, repaint and the modified flag
// behave alike whichever way a change came in. Receivers on other threads
// hand their commands to the user-interface thread first (a queued call);
// nothing here is thread-safe.
//
// Listeners hear every change of the desk's state, whatever made it: the
// layer observes the console, which tells it from inside each change (a
// drag, a touch, a show loaded, a call of this layer).
//
// Numbering: rows 1..3 (0 = OFF as a lever's row), channels 1..24, levers
// 0 = A and 1 = B, levels 0..255. Lever B is reversed on screen: level 0 is
// its knob at the top. A call with a value out of range changes nothing and
// returns false.
#include "control/CGoFade.h"
#include "platform/CDeskTarget.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class CVudConsole;
class QString;
class QTimer;

class CDeskControl
{
public:
    struct Change
    {
        enum EKind {
            FADER,      // nIndex = row, nChannel = channel, nValue = level
            LEVER,      // nIndex = lever, nValue = level
            ROW,        // nIndex = lever, nValue = selected row (0 = OFF)
            LINK,       // nValue = 1 linked, 0 not
            MASTER,     // nValue = grand master 0..255
            BLACKOUT,   // nValue = 1 on, 0 off
            FADE,       // nIndex = CGoFade::EState, nValue = progress 0..1000
            FADE_TIME,  // nValue = fade time in tenths of a second
        };
        EKind nKind;
        int nIndex = 0;
        int nChannel = 0;
        int nValue = 0;
    };
    using Listener = std::function<void(const Change&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kMaxFadeTenths = 999;
    static constexpr int kDefaultFadeTenths = 30;
    // The fade advances at least this often (ms).
    static constexpr int kFadeStepMs = 10;

    explicit CDeskControl(CVudConsole* pConsole);
    ~CDeskControl();
    CDeskControl(const CDeskControl&) = delete;
    CDeskControl& operator=(const CDeskControl&) = delete;

    // Preset faders. A change marks the show modified, as a drag does.
    bool SetFader(int nRow, int nChannel, int nLevel);
    int GetFader(int nRow, int nChannel) const;  // -1 out of range
    bool StepFader(int nRow, int nChannel, int nDelta);

    // Levers. A lever moved by hand (this call, a key, the pointer) stops a
    // running GO: the hand wins. Linked, the partner follows by the same
    // displacement on screen, as with the pointer.
    bool SetLever(int nLever, int nLevel);
    int GetLever(int nLever) const;  // -1 out of range
    // Moves a lever's knob up (nUp > 0) or down by nUp levels.
    bool StepLever(int nLever, int nUp);
    bool SelectRow(int nLever, int nRow);
    int GetSelectedRow(int nLever) const;
    void SetLinked(bool bLinked);
    bool IsLinked() const;

    // The mixed level of a channel (what its dimmers get before the master).
    int GetChannelLevel(int nChannel) const;

    // Grand master and blackout of every device's output; neither is part of
    // the show, and each start begins at full master, blackout off.
    bool SetMaster(int nLevel);
    int GetMaster() const;
    void StepMaster(int nDelta);
    void SetBlackout(bool bOn);
    bool IsBlackout() const;

    // GO: starts a fade when none runs, pauses a running one, resumes a
    // paused one. A fade time of 0 cuts. A fade stopped by hand is finished
    // by the next GO (see CGoFade). While the pointer holds a lever GO is
    // refused, and IsGoRefused() says so until the lever is let go.
    void Go();
    CGoFade::EState GetFadeState() const { return m_fade.GetState(); }
    bool IsGoRefused() const { return m_bGoRefused; }
    // Where the next GO takes the levers (while a fade runs: where it goes).
    void GetGoTarget(int& nToA, int& nToB) const;
    // The row that the next GO brings on stage (0: the lever it raises plays
    // no row).
    int GetGoRow() const;
    // True while the pointer holds a lever (or its linked partner follows).
    bool IsLeverHeld() const;
    int GetFadePermille() const;
    // Fade time in tenths of a second, 0..kMaxFadeTenths. A fade already
    // running keeps the time it started with.
    bool SetFadeTime(int nTenths);
    int GetFadeTime() const { return m_nFadeTenths; }
    // Typed fade time ("3", "2.5", full-width digits too); out of range or
    // not a number leaves the time as it is and says why in *pError.
    bool SetFadeTimeText(const QString& strText, QString* pError = nullptr);
    static bool ParseFadeTime(const QString& strText, int& nTenths);
    static QString FadeTimeText(int nTenths);
    // A GO under way, for the stage journal; one recovered after a crash is
    // put back paused where it stood, and GO resumes it.
    CGoFade::Record GetFadeRecord() const { return m_fade.GetRecord(m_clock()); }
    void RestorePausedFade(const CGoFade::Record& record);

    // What is at a point of the view's window (client coordinates): the
    // desk's one hit test, for inputs that stand on this layer.
    CDeskTarget TargetAt(int x, int y) const;
    // Mouse wheel at desk coordinates over a preset fader or a lever: one
    // level per notch (nNotches > 0 is up), ten when bCoarse. False when
    // nothing there takes the wheel.
    bool WheelAt(int xDesk, int yDesk, int nNotches, bool bCoarse);
    // The lever whose column holds the desk point, or -1.
    int LeverAt(int xDesk, int yDesk) const;

    // One fade step now (the timer calls it; tests with a fake clock too).
    void StepFade();

    int AddListener(Listener listener);
    void RemoveListener(int nId);

    // Tests replace the steady clock.
    void SetClock(Clock clock);

    CVudConsole* GetConsole() const { return m_pConsole; }

private:
    // What the console tells of every change, whoever made it (through
    // CConsoleWatch, an observer of the console).
    class CConsoleWatch;
    friend class CConsoleWatch;
    void OnLeverHeld(bool bHeld);

    // A desk point in window (client) coordinates.
    CDeskTarget TargetAtDesk(int xDesk, int yDesk) const;
    void Emit(const Change& change);
    void EmitFade();
    void StopFade();
    void ArmTimer();

    CVudConsole* m_pConsole;
    std::unique_ptr<CConsoleWatch> m_pWatch;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nNextListener = 1;
    CGoFade m_fade;
    int m_nFadeTenths = kDefaultFadeTenths;
    int m_nLastPermille = -1;
    bool m_bGoRefused = false;
    Clock m_clock;
    std::unique_ptr<QTimer> m_pTimer;
};
