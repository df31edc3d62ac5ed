#pragma once
// The stage as the desk holds it now, taken for the journal, and a taken
// stage put back through the control layer: the show, the levers and their
// rows, link, grand master, blackout, fade time, a GO under way (back
// paused), and the show's file name and modified flag.
class CDeskControl;
class CStageState;
class CKalvoCFDoc;

class CStageSnapshot
{
public:
    static CStageState Take(const CDeskControl& control, const CKalvoCFDoc& doc);
    // The desk must exist (the view is built); the output need not run yet.
    static void Restore(const CStageState& state, CDeskControl& control, CKalvoCFDoc& doc);
};
