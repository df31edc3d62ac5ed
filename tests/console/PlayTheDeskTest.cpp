// Plays the desk as an operator would: presses, drags, releases, row buttons,
// lamp holds, double-clicks and F1, through the console's own event handlers.
// After every event the console must agree with DeskModel on every level, the
// 24 channels on the wire, every lamp and button, the link and the modified
// flag; and every pixel of the desk that the event changed must lie in a
// rectangle the console invalidated, or the screen would keep showing the old
// picture.
#include "ConsoleFixture.h"
#include "DeskModel.h"

#include "platform/CDC.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kTop = -100;  // far above any track: full

class PlayTheDesk : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        M = DeskModel();
        m_log.clear();
        m_doc.SetModifiedFlag(false);
        m_view.m_rec.ClearInvalidations();
        m_picture = Picture();
    }

public:
    // --- events, played into the console and the model alike ---
    void Press(int x, int y)
    {
        Log("press", x, y);
        Pointer(x, y);
        C().OnLButtonDown(MK_LBUTTON, x, y);
        M.Press(x, y);
        Check();
    }
    void Move(int x, int y)
    {
        Log("move", x, y);
        Pointer(x, y);
        C().OnMouseMove(MK_LBUTTON, x, y);
        M.Move(x, y);
        Check();
    }
    void Release()
    {
        Log("release", 0, 0);
        C().OnLButtonUp(0, 0, 0);
        M.Release();
        Check();
    }
    void DoubleClick(int x, int y)
    {
        Log("double-click", x, y);
        Pointer(x, y);
        C().OnLButtonDblClk(MK_LBUTTON, x, y);
        M.DoubleClick(x, y);
        Check();
    }
    void F1(bool bRepeat)
    {
        Log(bRepeat ? "F1 held" : "F1", 0, 0);
        C().OnKeyDown(VK_F1, 1, bRepeat ? KF_REPEAT_PREVIOUS : 0);
        M.F1(bRepeat);
        Check();
    }

    // --- what the operator does with them ---
    void SetFader(int r, int c, int y)
    {
        const DeskModel::Box knob = M.FaderKnob(r, c);
        Press(knob.CX(), knob.CY());
        Move(knob.CX(), y);
        Release();
    }
    void DragLever(int k, int dy)
    {
        const DeskModel::Box knob = M.LeverKnob(k);
        Press(knob.CX(), knob.CY());
        Move(knob.CX(), knob.CY() + dy);
        Release();
    }
    void RowButton(int k, int i)
    {
        const DeskModel::Box b = DeskModel::Button(k, i);
        Press(b.CX(), b.CY());
        Release();
    }

protected:
    // The whole desk as the view would paint it.
    QImage Picture()
    {
        QImage img(1190, 664, QImage::Format_RGB32);
        img.fill(qRgb(63, 63, 63));
        QPainter painter(&img);
        CDC dc(&painter);
        C().Draw(&dc);
        return img;
    }

    void Check()
    {
        if (::testing::Test::HasFailure())
            return;
        SCOPED_TRACE(History());
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 24; ++c)
                ASSERT_EQ(Fader(r, c)->GetLevel(), M.fader[r][c]) << "fader row " << r << " channel " << c;
        ASSERT_EQ(Lever(0)->GetLevel(), M.lever[0]) << "lever A";
        ASSERT_EQ(Lever(1)->GetLevel(), M.lever[1]) << "lever B";
        ASSERT_EQ(C().m_pCrossFader->IsLinked(), M.linked);
        ASSERT_EQ(m_doc.IsModified(), M.modified);

        BYTE out[513] = {};
        ASSERT_TRUE(DmxCopyFrames(0, out, nullptr));
        for (int c = 1; c <= 24; ++c)
            ASSERT_EQ(out[c], M.Mix(c)) << "slot " << c;
        for (int s = 25; s <= 512; ++s)
            ASSERT_EQ(out[s], 0) << "slot " << s;

        for (int k = 0; k < 2; ++k)
            for (int i = 0; i <= 3; ++i)
                ASSERT_EQ(C().m_aButtons[4 * k + i]->GetState(), M.ButtonState(k, i))
                    << "lever " << k << " button " << i;
        for (int r = 1; r <= 3; ++r) {
            ASSERT_EQ(C().m_aRows[r]->IsShowingValues(), M.showing[r]) << "row " << r;
            for (int side = 0; side < 2; ++side)
                ASSERT_EQ(C().m_aLamps[2 * (r - 1) + side]->GetState(), M.LampState(r))
                    << "row " << r << " lamp " << side;
        }
        CheckRepaint();
    }

    // Every changed pixel lies in a rectangle invalidated since the last event.
    void CheckRepaint()
    {
        const QImage now = Picture();
        const auto& inv = m_view.m_rec.Invalidations();
        for (int y = 0; y < now.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(m_picture.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            if (std::memcmp(a, b, sizeof(QRgb) * static_cast<size_t>(now.width())) == 0)
                continue;
            for (int x = 0; x < now.width(); ++x) {
                if (a[x] == b[x])
                    continue;
                const bool covered = std::any_of(inv.begin(), inv.end(), [&](const auto& i) {
                    return i.rect.PtInRect(CPoint(x, y));
                });
                ASSERT_TRUE(covered) << "pixel " << x << "," << y << " changed but was not invalidated";
            }
        }
        m_picture = now;
        m_view.m_rec.ClearInvalidations();
    }

    void Pointer(int x, int y)
    {
        m_view.m_rec.SetCursorClientPos(CPoint(x, y));
        M.cursorY = y;
    }
    void Log(const char* what, int x, int y)
    {
        std::ostringstream s;
        s << what;
        if (x || y)
            s << " (" << x << "," << y << ")";
        m_log.push_back(s.str());
    }
    std::string History() const
    {
        std::string s = "after " + std::to_string(m_log.size()) + " events, the last:";
        for (size_t i = m_log.size() > 12 ? m_log.size() - 12 : 0; i < m_log.size(); ++i)
            s += "\n  " + m_log[i];
        return s;
    }

public:
    DeskModel M;

protected:
    QImage m_picture;
    std::vector<std::string> m_log;
};

// Scenes on stage, each played from a fresh desk. Pointer heights for row
// faders: the row centre gives 127, 72 above it (or more) gives 255; lever
// drags are in pixels, one pixel about one level.
TEST_F(PlayTheDesk, Scenes)
{
    struct Scene
    {
        const char* name;
        std::function<void(PlayTheDesk&)> play;
        std::vector<int> wire;   // channels 1..n on the wire afterwards
        const char* lamps;       // rows 1..3: 0 grey, 1 green, 2 red, 3 amber
        const char* buttons;     // lever A OFF..3, lever B OFF..3
    };
    const Scene scenes[] = {
        {"a row chosen while its lever is up comes on at once",
         [](PlayTheDesk& t) { t.SetFader(2, 1, kTop); t.DragLever(0, -300); t.RowButton(0, 2); },
         {255, 0}, "020", "0020 1000"},
        {"a row chosen while its lever is at 0 waits for the lever",
         [](PlayTheDesk& t) { t.SetFader(3, 2, kTop); t.RowButton(0, 3); },
         {0, 0}, "001", "0001 1000"},
        {"a fader of the row live on lever B reaches the wire alone",
         [](PlayTheDesk& t) { t.RowButton(1, 3); t.DragLever(1, 300); t.SetFader(3, 4, DeskModel::RowY(3)); },
         {0, 0, 0, 127, 0}, "002", "1000 0002"},
        {"lever B takes its own row",
         [](PlayTheDesk& t) {
             t.SetFader(1, 2, kTop); t.SetFader(2, 2, DeskModel::RowY(2));
             t.RowButton(0, 1); t.RowButton(1, 2); t.DragLever(1, 300);
         },
         {0, 127}, "120", "0100 0020"},
        {"the linked partner that follows brings its row up",
         [](PlayTheDesk& t) {
             t.SetFader(1, 1, kTop); t.RowButton(1, 1); t.DragLever(0, -300);
             t.F1(false); t.DragLever(0, 100);  // A 255 -> 153, B follows 0 -> 102
         },
         {102}, "200", "2000 0200"},
        {"dipless overlap climbs from the lower row level",
         [](PlayTheDesk& t) {
             t.SetFader(1, 1, DeskModel::RowY(1) + 15);  // 100
             t.SetFader(2, 1, DeskModel::RowY(2) - 41);  // 200
             t.RowButton(0, 1); t.RowButton(1, 2);
             t.DragLever(0, -197); t.DragLever(1, 99);   // A 200, B 100
         },
         {100 + 100 * 100 / 255}, "220", "0200 0020"},
        {"both levers on OFF keep the stage dark",
         [](PlayTheDesk& t) { t.SetFader(1, 1, kTop); t.SetFader(2, 1, kTop); t.DragLever(0, -300); t.DragLever(1, 300); },
         {0}, "000", "2000 2000"},
        {"a double-click on lever B links; the linked drag swaps the scenes",
         [](PlayTheDesk& t) {
             t.SetFader(1, 1, kTop); t.SetFader(2, 1, DeskModel::RowY(2));
             t.RowButton(0, 1); t.RowButton(1, 2); t.DragLever(1, 300);  // B full on row 2
             const DeskModel::Box b = t.M.LeverKnob(1);
             t.DoubleClick(b.CX(), b.CY());
             t.Move(b.CX(), b.CY() - 250);  // B up to 0, A follows up to full
             t.Release();
         },
         {255}, "210", "0200 0010"},
        {"holding F1 toggles the link once",
         [](PlayTheDesk& t) { t.F1(false); t.F1(true); t.F1(true); },
         {0}, "000", "1000 1000"},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        TearDown();
        SetUp();
        s.play(*this);
        ASSERT_FALSE(HasFailure());
        for (size_t c = 0; c < s.wire.size(); ++c)
            EXPECT_EQ(Slot(static_cast<int>(c) + 1), s.wire[c]) << "channel " << c + 1;
        std::string lamps, buttons;
        for (int r = 1; r <= 3; ++r)
            lamps += static_cast<char>('0' + C().m_aRows[r]->GetLamp(0)->GetState());
        for (int b = 0; b < 8; ++b)
            buttons += std::string(b == 4 ? " " : "") + static_cast<char>('0' + C().m_aButtons[b]->GetState());
        EXPECT_EQ(lamps, s.lamps);
        EXPECT_EQ(buttons, s.buttons);
    }
    EXPECT_TRUE(C().m_pCrossFader->IsLinked());  // the last scene ends linked
}

TEST_F(PlayTheDesk, HoldingALampShowsTheRowsValuesUntilRelease)
{
    SetFader(2, 3, DeskModel::RowY(2));
    const DeskModel::Box lamp = DeskModel::Lamp(2, 1);
    Press(lamp.CX(), lamp.CY());
    EXPECT_TRUE(C().m_aRows[2]->IsShowingValues());
    Move(lamp.CX() + 300, lamp.CY() + 50);  // moving away keeps them shown
    EXPECT_TRUE(C().m_aRows[2]->IsShowingValues());
    Release();  // the repaint check sees the numbers go
}

// A long fixed-seed session: the generator aims at knobs, buttons and lamps
// where the model says they are, sweeps across rows, links and unlinks in
// the middle of drags, and sometimes presses where there is nothing.
TEST_F(PlayTheDesk, RandomSessionAgreesWithTheModel)
{
    std::mt19937 rng(16);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto within = [&](const DeskModel::Box& b) {
        return CPoint(b.left + pick(b.right - b.left), b.top + pick(b.bottom - b.top));
    };
    bool down = false;
    int heldRow = 0;  // row of the fader in hand, for sweeps
    for (int step = 0; step < 1500 && !HasFailure(); ++step) {
        const int roll = pick(100);
        if (!down) {
            CPoint pt;
            heldRow = 0;
            if (roll < 30) {
                const int r = 1 + pick(3), c = 1 + pick(24);
                pt = within(M.FaderKnob(r, c));
                heldRow = r;
            } else if (roll < 48) {
                pt = within(M.LeverKnob(pick(2)));
            } else if (roll < 66) {
                pt = within(DeskModel::Button(pick(2), pick(4)));
            } else if (roll < 74) {
                pt = within(DeskModel::Lamp(1 + pick(3), pick(2)));
            } else if (roll < 80) {
                pt = CPoint(pick(1190), pick(664));
            } else if (roll < 86) {
                const CPoint at = pick(3) ? within(M.LeverKnob(pick(2))) : CPoint(pick(1190), pick(664));
                DoubleClick(at.x, at.y);
                down = true;
                continue;
            } else if (roll < 93) {
                F1(pick(3) == 0);
                continue;
            } else {
                Move(pick(1190), pick(664));  // hovering: nothing in hand, nothing changes
                continue;
            }
            Press(pt.x, pt.y);
            down = true;
        } else if (roll < 65) {
            if (heldRow && pick(2)) {
                // Across the held row: over a neighbour's knob, then anywhere.
                const DeskModel::Box b = M.FaderKnob(heldRow, 1 + pick(24));
                Move(b.CX(), b.CY());
            } else if (heldRow) {
                Move(pick(1190), DeskModel::RowY(heldRow) - 100 + pick(200));
            } else {
                Move(pick(1190), -60 + pick(780));
            }
        } else if (roll < 75) {
            F1(pick(4) == 0);
        } else {
            Release();
            down = false;
        }
    }
    // The session went through what matters.
    EXPECT_TRUE(M.modified);
}

}  // namespace
