#pragma once
// Everything that decides what goes on stage, or that the operator would lose
// if the program ended now: the show (patch, names, the 72 fader levels),
// both levers and their rows, the link, grand master, blackout, fade time, a
// GO under way, and which show file it is with whether it has unsaved
// changes. The stage journal keeps one of these; a start after a crash puts
// it back before any device opens.
#include "show/CShowData.h"

#include <QString>

#include <cstdint>

class CArchive;

class CStageState
{
public:
    // A GO under way when the state was taken. Its levers stand in
    // m_nLevers; a recovered one comes back paused where it stood.
    struct Fade
    {
        enum EState { NONE = 0, RUNNING = 1, PAUSED = 2 };
        int nState = NONE;
        int nFrom[2] = {0, 0};
        int nTo[2] = {0, 0};
        std::int64_t nDurationMs = 0;
        std::int64_t nElapsedMs = 0;
        bool operator==(const Fade& other) const = default;
    };

    CShowData m_show;
    int m_nLevers[2] = {0, 0};
    int m_nRows[2] = {0, 0};  // 0 = OFF
    bool m_bLinked = false;
    int m_nMaster = 255;
    bool m_bBlackout = false;
    int m_nFadeTenths = 30;
    Fade m_fade;
    QString m_strPathName;  // empty: an untitled show
    bool m_bModified = false;
    // When the desk last changed (wall clock, ms since the epoch).
    std::int64_t m_nChangedMs = 0;
    // The program ended as it should after this state was taken.
    bool m_bClean = false;

    // Reads a whole state and checks every value's range; on any failure
    // raises the archive's exception and leaves this object unchanged.
    void Load(CArchive& ar);
    void Store(CArchive& ar) const;

    bool operator==(const CStageState& other) const = default;
};
