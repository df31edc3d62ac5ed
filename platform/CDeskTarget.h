#pragma once
// What lies at a point of the desk. One answer for every input that asks:
// the pointer, touch, the wheel, the arrow keys and the remote inputs'
// learning.
class CDeskTarget
{
public:
    enum EKind { NONE, FADER, LEVER, ROW_BUTTON, LAMP, MASTER, BLACKOUT, GO, FADE_TIME };

    EKind nKind = NONE;
    int nRow = 0;      // FADER, LAMP: row 1..3; ROW_BUTTON: the row it chooses, 0 (OFF)..3
    int nChannel = 0;  // FADER: 1..24
    int nLever = -1;   // LEVER, ROW_BUTTON: 0 = A, 1 = B
    // FADER, LEVER, MASTER: the point is on the knob. Otherwise it is only in
    // the control's column, which the wheel and the arrow keys take but a
    // press does not.
    bool bKnob = false;

    bool operator==(const CDeskTarget&) const = default;
};
