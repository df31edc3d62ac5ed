#pragma once
// A small model of the desk under the operator's hands, written from how the
// desk is meant to behave rather than from its classes: where every knob,
// button and lamp sits, what a press, a drag, a release, a double-click and
// F1 do to the faders and levers, and what reaches each channel. The console
// tests play the same events into the real console and into this model and
// compare the two after every event.
#include <algorithm>

struct DeskModel
{
    struct Box
    {
        int left, top, right, bottom;
        bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
        int CX() const { return (left + right) / 2; }
        int CY() const { return (top + bottom) / 2; }
    };

    // State an operator can see or feel.
    int fader[4][25] = {};  // [row 1..3][channel 1..24]
    int lever[2] = {0, 0};  // A, B
    int row[2] = {0, 0};    // selected row per lever, 0 = OFF
    bool linked = false;
    bool modified = false;
    bool showing[4] = {};

    // What the pointer holds.
    bool faderHeld[4][25] = {};
    bool rowSweeping[4] = {};
    bool leverHeld[2] = {};
    bool following[2] = {};
    int start[2] = {};
    int anchor = 0;       // one grab anchor for both levers
    bool anyLeverHeld = false;
    int cursorY = 0;

    static int Clamp(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 255)); }
    static int RowY(int r) { return 475 - 176 * (r - 1); }

    // Row faders: 28 x 16 knobs on tracks of 144 pixels, 255 at the top.
    static Box FaderKnob(int r, int c, int level)
    {
        const int x = 40 * c + 20;
        const int y = RowY(r) + 72 - level * 144 / 255;
        return {x - 14, y - 8, x + 14, y + 8};
    }
    Box FaderKnob(int r, int c) const { return FaderKnob(r, c, fader[r][c]); }
    // Levers: 250 pixels of travel centred on 420; A full at the top, B at the
    // bottom; the knobs grow from 40 x 48 to 42 x 52 while linked.
    Box LeverKnob(int k) const
    {
        const int w = linked ? 42 : 40, h = linked ? 52 : 48;
        const int x = k == 0 ? 1094 : 1136;
        const int off = k == 0 ? 125 - lever[0] * 250 / 255 : (lever[1] + 1) * 250 / 255 - 125;
        return {x - w / 2, 420 + off - h / 2, x + w / 2, 420 + off + h / 2};
    }
    static Box Button(int k, int i)
    {
        const int x = k == 0 ? 1094 : 1136, y = 200 - 42 * i;
        return {x - 20, y - 20, x + 20, y + 20};
    }
    static Box Lamp(int r, int side)
    {
        const int x = side == 0 ? 20 : 1020;
        return {x - 10, RowY(r) - 10, x + 10, RowY(r) + 10};
    }

    // The channel's level: proportional while the levers add up to 255 or
    // less, dipless from the lower to the higher row level above that.
    int Mix(int c) const
    {
        const int a = lever[0], b = lever[1];
        const int la = row[0] >= 1 ? fader[row[0]][c] : 0;
        const int lb = row[1] >= 1 ? fader[row[1]][c] : 0;
        if (a + b <= 255)
            return b * lb / 255 + a * la / 255;
        return la >= lb ? lb + a * (la - lb) / 255 : la + b * (lb - la) / 255;
    }
    // 0 not selected, 1 selected with the lever at 0, 2 on stage.
    int LeverState(int k, int r) const { return row[k] != r ? 0 : lever[k] > 0 ? 2 : 1; }
    int ButtonState(int k, int i) const { return LeverState(k, i); }
    // Grey, green, red, or amber when one lever has it up and the other ready.
    int LampState(int r) const
    {
        const int a = LeverState(0, r), b = LeverState(1, r);
        if ((a == 1 && b == 2) || (a == 2 && b == 1))
            return 3;
        return std::max(a, b);
    }

    void GrabLever(int k, int y)
    {
        leverHeld[k] = true;
        start[k] = lever[k];
        anchor = y;
        if (anyLeverHeld)
            return;
        anyLeverHeld = true;
        if (linked)
            Follow(1 - k, y);
    }
    void Follow(int k, int y)
    {
        following[k] = true;
        start[k] = lever[k];
        anchor = y;
    }

    void Press(int x, int y)
    {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 24; ++c)
                if (FaderKnob(r, c).Contains(x, y)) {
                    faderHeld[r][c] = true;
                    rowSweeping[r] = true;
                    return;
                }
        for (int k = 0; k < 2; ++k)
            if (LeverKnob(k).Contains(x, y)) {
                GrabLever(k, y);
                return;
            }
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i <= 3; ++i)
                if (Button(k, i).Contains(x, y)) {
                    row[k] = i;
                    return;
                }
        for (int r = 1; r <= 3; ++r)
            for (int side = 0; side < 2; ++side)
                if (Lamp(r, side).Contains(x, y))
                    showing[r] = true;
    }

    void Move(int x, int y)
    {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 24; ++c) {
                if (faderHeld[r][c]) {
                    modified = true;
                    fader[r][c] = Clamp((72LL + RowY(r) - y) * 255 / 144);
                } else if (rowSweeping[r] && FaderKnob(r, c).Contains(x, y)) {
                    Press(x, y);
                }
            }
        for (int k = 0; k < 2; ++k) {
            if (!leverHeld[k] && !following[k])
                continue;
            long long delta = (static_cast<long long>(y) - anchor) * 255 / 250;
            if (k == 1)
                delta = -delta;
            lever[k] = Clamp(start[k] - delta);
        }
    }

    void Release()
    {
        for (auto& r : faderHeld)
            std::fill(std::begin(r), std::end(r), false);
        std::fill(std::begin(rowSweeping), std::end(rowSweeping), false);
        std::fill(std::begin(showing), std::end(showing), false);
        leverHeld[0] = leverHeld[1] = following[0] = following[1] = false;
        anyLeverHeld = false;
    }

    void SetLinked(bool on)
    {
        if (on == linked)
            return;
        linked = on;
        if (!on) {
            following[0] = following[1] = false;
            return;
        }
        // Linking during a drag re-anchors it where the pointer is now.
        for (int k = 0; k < 2; ++k)
            if (leverHeld[k]) {
                start[k] = lever[k];
                anchor = cursorY;
                Follow(1 - k, cursorY);
                return;
            }
    }

    void DoubleClick(int x, int y)
    {
        for (int k = 0; k < 2; ++k)
            if (LeverKnob(k).Contains(x, y))
                SetLinked(!linked);
        Press(x, y);
    }

    void F1(bool bRepeat)
    {
        if (!bRepeat)
            SetLinked(!linked);
    }
};
