// What is under a point of the desk: one table for every kind of control,
// on the knob and off it, scrolled and not.
#include "ConsoleFixture.h"

#include <string>

namespace {

struct HitCase
{
    const char* what;
    CPoint pt;           // desk coordinates
    CPoint ptScroll;     // the view's scroll position
    CDeskTarget::EKind nKind;
    int nRow, nChannel, nLever;
    bool bKnob;
};

class HitTest : public ConsoleFixture, public ::testing::WithParamInterface<HitCase>
{
};

TEST_P(HitTest, FindsWhatIsThere)
{
    const HitCase& hit = GetParam();
    // Levels that move some knobs away from their rest.
    Fader(2, 7)->SetLevel(255);
    Lever(0)->m_nLevel = 128;
    m_view.m_rec.SetScrollPosition(hit.ptScroll);
    const CDeskTarget target = C().HitTest(hit.pt.x - hit.ptScroll.x, hit.pt.y - hit.ptScroll.y);
    CDeskTarget want;
    want.nKind = hit.nKind;
    want.nRow = hit.nRow;
    want.nChannel = hit.nChannel;
    want.nLever = hit.nLever;
    want.bKnob = hit.bKnob;
    EXPECT_EQ(target, want) << "kind " << target.nKind << " row " << target.nRow << " channel " << target.nChannel
                            << " lever " << target.nLever << " knob " << target.bKnob;
}

using T = CDeskTarget;
const CPoint kNoScroll(0, 0);
const CPoint kScrolled(300, 120);

INSTANTIATE_TEST_SUITE_P(
    Desk, HitTest,
    ::testing::Values(
        // Preset faders: knob at level 0 at the bottom of the track, 255 at the top.
        HitCase{"fader knob", CPoint(140, 547), kNoScroll, T::FADER, 1, 3, -1, true},
        HitCase{"raised knob", CPoint(300, 227), kNoScroll, T::FADER, 2, 7, -1, true},
        HitCase{"fader track", CPoint(140, 480), kNoScroll, T::FADER, 1, 3, -1, false},
        HitCase{"fader track scrolled", CPoint(140, 480), kScrolled, T::FADER, 1, 3, -1, false},
        HitCase{"knob scrolled", CPoint(980, 195), kScrolled, T::FADER, 3, 24, -1, true},
        // Levers: A half way up, B at its top.
        HitCase{"lever A knob", CPoint(1094, 420), kNoScroll, T::LEVER, 0, 0, 0, true},
        HitCase{"lever B knob", CPoint(1136, 295), kScrolled, T::LEVER, 0, 0, 1, true},
        HitCase{"lever A column", CPoint(1080, 540), kNoScroll, T::LEVER, 0, 0, 0, false},
        HitCase{"lever B column", CPoint(1150, 500), kNoScroll, T::LEVER, 0, 0, 1, false},
        // Row buttons (OFF at the bottom) and lamps.
        HitCase{"button A OFF", CPoint(1094, 200), kNoScroll, T::ROW_BUTTON, 0, 0, 0, false},
        HitCase{"button B 3", CPoint(1136, 74), kScrolled, T::ROW_BUTTON, 3, 0, 1, false},
        HitCase{"left lamp 1", CPoint(20, 475), kNoScroll, T::LAMP, 1, 0, -1, false},
        HitCase{"right lamp 3", CPoint(1020, 123), kScrolled, T::LAMP, 3, 0, -1, false},
        // The master section.
        HitCase{"grand master", CPoint(1224, 400), kNoScroll, T::MASTER, 0, 0, -1, false},
        HitCase{"blackout", CPoint(1290, 74), kScrolled, T::BLACKOUT, 0, 0, -1, false},
        HitCase{"GO", CPoint(1290, 116), kNoScroll, T::GO, 0, 0, -1, false},
        HitCase{"fade time", CPoint(1290, 152), kNoScroll, T::FADE_TIME, 0, 0, -1, false},
        // Nothing: the margin, a level display, the name boxes, between the rows.
        HitCase{"margin", CPoint(5, 5), kNoScroll, T::NONE, 0, 0, -1, false},
        HitCase{"level display", CPoint(60, 12), kNoScroll, T::NONE, 0, 0, -1, false},
        HitCase{"name box", CPoint(60, 600), kScrolled, T::NONE, 0, 0, -1, false},
        HitCase{"between rows", CPoint(60, 214), kNoScroll, T::NONE, 0, 0, -1, false}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

}  // namespace
