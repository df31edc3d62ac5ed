#pragma once
// Where the master section's parts lie, in desk coordinates: the strip to
// the right of the cross-fader that holds the grand master, blackout, GO and
// the fade time. The section paints itself there; the desk's hit test finds
// its parts there.
#include "platform/CRect.h"

class CMasterLayout
{
public:
    static constexpr int kLeft = 1190;
    static constexpr int kWidth = 140;
    // The master fader, and the button panel lined up with the levers' row
    // buttons.
    static constexpr int kFaderX = kLeft + 34;
    static constexpr int kFaderY = 420;
    static constexpr int kFaderTravel = 250;
    static constexpr int kFaderWidth = 40;
    static constexpr int kFaderHeight = 300;
    static constexpr int kPanelX = kLeft + 100;

    static CRect Strip() { return CRect(kLeft, 0, kLeft + kWidth, 664); }
    // The master's whole fader column.
    static CRect MasterColumn()
    {
        return CRect(kFaderX - kFaderWidth / 2, kFaderY - kFaderHeight / 2, kFaderX + kFaderWidth / 2,
                     kFaderY + kFaderHeight / 2);
    }
    static CRect Blackout() { return CRect(kPanelX - 26, 54, kPanelX + 26, 94); }
    static CRect Go() { return CRect(kPanelX - 26, 96, kPanelX + 26, 136); }
    static CRect FadeTime() { return CRect(kPanelX - 26, 140, kPanelX + 26, 164); }
};
