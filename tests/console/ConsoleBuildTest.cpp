#include "ConsoleFixture.h"

#include "platform/CDC.h"

#include <QImage>
#include <QPainter>

TEST_F(ConsoleFixture, BuildMakesTheDeskInItsFixedOrder)
{
    EXPECT_EQ(C().m_aRows.GetSize(), 4);
    EXPECT_EQ(C().m_aLamps.GetSize(), 6);
    EXPECT_EQ(C().m_aStrips.GetSize(), 25);
    EXPECT_EQ(C().m_aFaders.GetSize(), 72);
    EXPECT_EQ(C().m_aLevers.GetSize(), 2);
    EXPECT_EQ(C().m_aButtons.GetSize(), 8);
    EXPECT_EQ(C().m_aOutChans.GetSize(), 25);
    EXPECT_EQ(C().m_aLevelDisps.GetSize(), 24);
    EXPECT_EQ(C().m_aNameDisps.GetSize(), 24);
    EXPECT_EQ(C().m_aInChans.GetSize(), 513);
    EXPECT_EQ(m_doc.m_arrDimmers.GetSize(), 513);

    // Fader of row r, channel c at 24 (r - 1) + (c - 1); rows bottom to top.
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 24; ++c) {
            CVudFader* f = Fader(r, c);
            EXPECT_EQ(f->GetChannel(), c);
            EXPECT_EQ(f->GetRow(), C().m_aRows[r]);
            EXPECT_EQ(f->GetX(), 40 * c + 20);
            EXPECT_EQ(f->GetY(), 176 * (4 - r) - 53);
            EXPECT_EQ(f->GetKnobBitmap(), c % 6 == 0 ? 142u : 132u);
            EXPECT_EQ(f->GetGrabbedKnobBitmap(), c % 6 == 0 ? 143u : 3u);
        }
    }
    // Lamps: row 1 left, row 1 right, row 2 left, ...; buttons: lever 0 OFF..3, lever 1 OFF..3.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(C().m_aLamps[i]->GetNumber(), i / 2 + 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(C().m_aButtons[i]->GetNumber(), i % 4);
        EXPECT_EQ(C().m_aButtons[i]->GetLeverIndex(), i / 4);
        EXPECT_EQ(C().m_aButtons[i]->GetState(), i % 4 == 0 ? 1 : 0);  // OFF lit
    }
    EXPECT_EQ(Lever(0)->GetSelectedRow(), 0);
    EXPECT_EQ(Lever(1)->GetSelectedRow(), 0);
    EXPECT_FALSE(C().m_pCrossFader->IsLinked());

    // Default patch.
    for (int d = 1; d <= 512; ++d)
        EXPECT_EQ(m_doc.m_arrDimmers[d]->GetChannel(), d <= 24 ? d : 0) << d;
    CArray<int> patch;
    EXPECT_EQ(C().m_aOutChans[1]->GetPatch(patch).GetSize(), 1);
    EXPECT_EQ(patch[0], 1);
    EXPECT_EQ(C().m_aOutChans[0]->GetPatch(patch).GetSize(), 0);

    // All channels recomputed at rest: 0 everywhere, every display "--".
    C().UpdateAllLevels();
    for (int c = 1; c <= 24; ++c) {
        EXPECT_EQ(C().m_aLevelDisps[c - 1]->GetLevel(), 0);
        EXPECT_EQ(C().m_aLevelDisps[c - 1]->GetLevelText(0), QStringLiteral("--"));
    }
    EXPECT_EQ(C().m_aLevelDisps[0]->GetLevelText(25), QStringLiteral("09"));
    EXPECT_EQ(C().m_aLevelDisps[0]->GetLevelText(128), QStringLiteral("50"));
}

TEST_F(ConsoleFixture, NameBoxesArePlacedUnderTheirChannels)
{
    C().CreateNameEdits();
    for (int c = 1; c <= 24; ++c) {
        CMyEdit* e = C().m_aNameDisps[c - 1]->GetEdit();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->parentWidget(), &m_view.m_window);
        EXPECT_EQ(e->geometry(), QRect(40 * c, 582, 40, 79)) << c;
        EXPECT_EQ(e->GetDlgCtrlID(), 2000 + c);
    }
}

TEST_F(ConsoleFixture, DestructionReleasesTheShowsDimmers)
{
    m_console.reset();
    EXPECT_EQ(m_doc.m_arrDimmers.GetSize(), 0);
}

TEST_F(ConsoleFixture, PaintingPutsEveryPartInItsPlace)
{
    QImage img(1190, 664, QImage::Format_RGB32);
    img.fill(qRgb(63, 63, 63));
    {
        QPainter p(&img);
        CDC dc(&p);
        C().Draw(&dc);
    }
    auto at = [&](int x, int y) { return img.pixel(x, y); };
    const QRgb bg = qRgb(63, 63, 63);
    // Cross-fader panel (1071, 51)-(1159, 223), edges exclusive.
    EXPECT_EQ(at(1071, 51), qRgb(191, 191, 191));
    EXPECT_EQ(at(1158, 60), qRgb(191, 191, 191));
    EXPECT_EQ(at(1159, 60), bg);
    EXPECT_EQ(at(1070, 60), bg);
    EXPECT_EQ(at(1100, 222), qRgb(191, 191, 191));
    // Level boxes: black, 34 x 23 from y 3 to 26, centred on each column.
    for (int c : {1, 12, 24}) {
        const int cc = 40 * c + 20;
        EXPECT_EQ(at(cc - 17, 3), qRgb(0, 0, 0)) << c;
        EXPECT_EQ(at(cc + 16, 25), qRgb(0, 0, 0)) << c;
        EXPECT_EQ(at(cc + 17, 10), bg) << c;
        EXPECT_EQ(at(cc - 18, 10), bg) << c;
        EXPECT_EQ(at(cc - 10, 2), bg) << c;
        EXPECT_EQ(at(cc - 10, 26), bg) << c;
    }
    // Row lamps grey with a black frame, at x 20 and 1020 on the row centre lines.
    for (int y : {475, 299, 123}) {
        EXPECT_EQ(at(10, y - 10), qRgb(0, 0, 0));
        EXPECT_EQ(at(12, y - 8), qRgb(127, 127, 127));
        EXPECT_EQ(at(1012, y - 8), qRgb(127, 127, 127));
    }
    // OFF buttons green, row buttons grey (40 x 40 around (1094, y), (1136, y)).
    EXPECT_EQ(at(1076, 182), qRgb(0, 200, 0));
    EXPECT_EQ(at(1118, 182), qRgb(0, 200, 0));
    EXPECT_EQ(at(1076, 98), qRgb(127, 127, 127));
    // Fader slots: black, 2 pixels wide at x - 1, over the travel.
    EXPECT_EQ(at(59, 475 - 60), qRgb(0, 0, 0));
    EXPECT_EQ(at(60, 475 - 60), qRgb(0, 0, 0));
}
