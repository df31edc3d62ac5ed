// The channel level from two levers and two row faders.
#include "DeskFixture.h"
#include "desk/CChanLvDisp.h"
#include "desk/CChanModule.h"
#include "desk/CVudFader.h"
#include "output/COutChan.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A strip with three row faders at the given levels.
struct Strip
{
    CVudFader faders[3];
    CChanModule strip;

    Strip(int lv1, int lv2, int lv3)
    {
        strip.SetRowCount(3);
        const int levels[3] = {lv1, lv2, lv3};
        for (int r = 0; r < 3; ++r) {
            faders[r].SetLevel(static_cast<BYTE>(levels[r]));
            strip.SetFader(r + 1, &faders[r]);
        }
    }
    int Mix(int a, int b, int rowA, int rowB)
    {
        return strip.Mix(static_cast<BYTE>(a), static_cast<BYTE>(b), rowA, rowB);
    }
};

TEST(MixTest, Table)
{
    struct Case
    {
        const char* what;
        int lv1, lv2, lv3;
        int a, b, rowA, rowB;
        int expected;
    };
    const Case cases[] = {
        {"both levers OFF", 200, 150, 100, 255, 255, 0, 0, 0},
        {"A full on row 1, B OFF", 200, 0, 0, 255, 0, 1, 0, 200},
        {"both full: the higher row level", 100, 200, 0, 255, 255, 1, 2, 200},
        {"both full, higher row on A", 200, 100, 0, 255, 255, 1, 2, 200},
        {"overlap, higher row on B", 100, 200, 0, 200, 100, 1, 2, 100 + 100 * 100 / 255},
        {"proportional, two truncations", 200, 100, 0, 127, 128, 1, 2, 149},
        {"overlap one step later", 200, 100, 0, 128, 128, 1, 2, 150},
        {"both products truncate to 0", 1, 1, 0, 128, 127, 1, 2, 0},
        {"same row, overlap", 0, 180, 0, 200, 100, 2, 2, 180},
        {"same row, proportional", 0, 180, 0, 100, 100, 2, 2, 70 + 70},
        {"row above the slots counts as OFF", 200, 200, 200, 255, 0, 4, 0, 0},
        {"negative row counts as OFF", 200, 200, 200, 255, 0, -1, 0, 0},
        {"row 3 on B only", 0, 0, 255, 0, 128, 0, 3, 128},
        {"both full, both rows at 255", 255, 255, 0, 255, 255, 1, 2, 255},
    };
    for (const Case& c : cases) {
        Strip s(c.lv1, c.lv2, c.lv3);
        EXPECT_EQ(s.Mix(c.a, c.b, c.rowA, c.rowB), c.expected) << c.what;
    }
}

TEST(MixTest, StripWithoutFadersGivesZero)
{
    CChanModule strip;  // the placeholder strip 0 has no slots
    EXPECT_EQ(strip.Mix(255, 255, 1, 2), 0);
    strip.SetRowCount(3);  // slots exist but are empty
    EXPECT_EQ(strip.Mix(255, 255, 1, 2), 0);
}

// Over the whole seam between the two ranges and a spread of row levels: the
// result stays near the ideal cross-fade, and one lever step across the seam
// moves the channel by at most what the truncations allow.
TEST(MixTest, SeamProperties)
{
    const int spread[] = {0, 1, 2, 63, 100, 127, 128, 200, 254, 255};
    for (int lvA : spread) {
        for (int lvB : spread) {
            Strip s(lvA, lvB, 0);
            for (int sum = 254; sum <= 257; ++sum) {
                for (int a = std::max(0, sum - 255); a <= std::min(255, sum); ++a) {
                    const int b = sum - a;
                    const int r = s.Mix(a, b, 1, 2);
                    ASSERT_GE(r, 0);
                    ASSERT_LE(r, 255);
                    if (sum <= 255) {
                        // Proportional: the ideal value less two truncations.
                        const double ideal = (a * lvA + b * lvB) / 255.0;
                        ASSERT_LE(r, ideal + 1e-9) << a << " " << b << " " << lvA << " " << lvB;
                        ASSERT_GT(r, ideal - 2) << a << " " << b << " " << lvA << " " << lvB;
                    } else {
                        // Overlap: between the two row levels.
                        ASSERT_GE(r, std::min(lvA, lvB));
                        ASSERT_LE(r, std::max(lvA, lvB));
                    }
                    if (sum == 255) {
                        const int steps[2][2] = {{a + 1, b}, {a, b + 1}};
                        for (const auto& st : steps) {
                            if (st[0] > 255 || st[1] > 255)
                                continue;
                            const int next = s.Mix(st[0], st[1], 1, 2);
                            ASSERT_LE(std::abs(next - r), 2)
                                << "A " << a << " B " << b << " lvA " << lvA << " lvB " << lvB;
                        }
                    }
                }
            }
            // One lever OFF: the other lever's level times its row level.
            for (int lever = 0; lever <= 255; lever += 17) {
                ASSERT_EQ(s.Mix(lever, 255, 1, 0), lever * lvA / 255);
                ASSERT_EQ(s.Mix(200, lever, 0, 2), lever * lvB / 255);
            }
            ASSERT_EQ(s.Mix(255, 255, 1, 2), std::max(lvA, lvB));
        }
    }
}

TEST(MixTest, SetLevelGoesThroughTheLevelDisplayToTheChannel)
{
    CRecordingDeskView view;
    COutChan chan;
    CChanLvDisp disp;
    disp.SetRect(203, 3, 237, 26);
    disp.SetView(&view);
    disp.SetChannel(&chan);
    CChanModule strip;
    strip.SetLevelDisplay(&disp);

    strip.SetLevel(180);
    EXPECT_EQ(strip.GetLevel(), 180);
    EXPECT_EQ(chan.GetLevel(), 180);
    EXPECT_EQ(view.Invalidations().size(), 1u);

    CChanModule bare;  // no display yet: nothing to pass to, nothing breaks
    bare.SetLevel(99);
    EXPECT_EQ(bare.GetLevel(), 0);
}

}  // namespace
