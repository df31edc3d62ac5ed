#include "control/ControlFixture.h"

#include <tuple>

// Out-of-range input changes nothing; valid input goes through the pointer's
// member functions (mix, display, output, modified flag) and is reported once.
TEST_F(ControlFixture, FaderAndRowReachTheOutputAndAreReportedOnce)
{
    EXPECT_FALSE(K().SetFader(0, 1, 10));
    EXPECT_FALSE(K().SetFader(4, 1, 10));
    EXPECT_FALSE(K().SetFader(1, 25, 10));
    EXPECT_FALSE(K().SetFader(1, 1, 256));
    EXPECT_FALSE(K().SetFader(1, 1, -1));
    EXPECT_FALSE(K().SelectRow(2, 1));
    EXPECT_FALSE(K().SelectRow(0, 4));
    EXPECT_TRUE(m_changes.empty());
    EXPECT_FALSE(m_doc.IsModified());

    ASSERT_TRUE(K().SelectRow(0, 1));
    ASSERT_TRUE(K().SetLever(0, 255));
    ASSERT_TRUE(K().SetFader(1, 3, 200));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(K().GetChannelLevel(3), 200);
    EXPECT_EQ(Slot(3), 200);
    EXPECT_EQ(Fader(1, 3)->GetValueDisplay().GetLevel(), 200);
    EXPECT_EQ(C().m_aRows[1]->GetLamp(0)->GetState(), CVudLamp::STATE_LIVE);
    EXPECT_EQ(Count(Change::FADER), 1);
    EXPECT_EQ(Count(Change::ROW), 1);
    EXPECT_EQ(Count(Change::LEVER), 1);

    // A drag with the pointer is reported too, as it happens.
    m_changes.clear();
    Press(KnobCentre(Fader(1, 5)));
    Move(KnobCentre(Fader(1, 5)) + CPoint(0, -40));
    Release();
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_EQ(m_changes[0].nKind, Change::FADER);
    EXPECT_EQ(m_changes[0].nChannel, 5);
    EXPECT_EQ(m_changes[0].nValue, Fader(1, 5)->GetLevel());
}

TEST_F(ControlFixture, LinkedLeversMoveTogetherOnScreen)
{
    K().SetLever(1, 255);  // B's knob at the bottom, next to A's
    K().SetLinked(true);
    EXPECT_EQ(Count(Change::LINK), 1);
    K().StepLever(0, 10);
    EXPECT_EQ(K().GetLever(0), 10);
    EXPECT_EQ(K().GetLever(1), 245);
    K().SetLever(1, 240);  // B's knob up 5 takes A's up 5
    EXPECT_EQ(K().GetLever(0), 15);
    K().SetLinked(false);
    K().StepLever(0, 10);
    EXPECT_EQ(K().GetLever(1), 240);
}

TEST_F(ControlFixture, WheelStepsTheFaderOrLeverUnderThePointer)
{
    const CPoint fader(Fader(2, 7)->GetX(), Fader(2, 7)->GetY());
    EXPECT_TRUE(K().WheelAt(fader.x, fader.y, 3, false));
    EXPECT_EQ(K().GetFader(2, 7), 3);
    EXPECT_TRUE(K().WheelAt(fader.x + 19, fader.y + 80, 1, true));
    EXPECT_EQ(K().GetFader(2, 7), 13);
    EXPECT_TRUE(K().WheelAt(fader.x, fader.y, -20, true));
    EXPECT_EQ(K().GetFader(2, 7), 0);
    EXPECT_EQ(K().GetFader(2, 8), 0);

    // Wheel up raises either knob: lever B's level falls.
    K().SetLever(1, 100);
    EXPECT_TRUE(K().WheelAt(Lever(1)->GetX(), Lever(1)->GetY(), 2, false));
    EXPECT_EQ(K().GetLever(1), 98);
    EXPECT_TRUE(K().WheelAt(Lever(0)->GetX(), Lever(0)->GetY(), 1, true));
    EXPECT_EQ(K().GetLever(0), 10);
    EXPECT_FALSE(K().WheelAt(5, 5, 1, false));
}

// Every slot carries level * master / 255, truncated, on every dimmer of a
// channel; the channel keeps its mixed level.
TEST_F(ControlFixture, MasterScalesEverySlotOfEveryPatchedDimmer)
{
    C().m_aOutChans[1]->AddPatch(2);
    C().m_aOutChans[1]->AddPatch(300);
    K().SelectRow(0, 1);
    K().SetLever(0, 255);
    const int values[] = {0, 1, 127, 128, 254, 255};
    for (int nLevel : values) {
        K().SetFader(1, 1, nLevel);
        for (int nMaster : values) {
            K().SetMaster(nMaster);
            const BYTE want = static_cast<BYTE>(nLevel * nMaster / 255);
            for (int slot : {1, 2, 300})
                EXPECT_EQ(Slot(slot), want) << "level " << nLevel << " master " << nMaster << " slot " << slot;
            EXPECT_EQ(K().GetChannelLevel(1), nLevel);
            EXPECT_EQ(DmxRecordedLevel(300), nLevel);
        }
    }
    EXPECT_FALSE(K().SetMaster(256));
    EXPECT_EQ(K().GetMaster(), 255);
}

TEST_F(ControlFixture, BlackoutDarkensEveryDeviceAndANewOneFromItsFirstFrame)
{
    K().SelectRow(0, 1);
    K().SetLever(0, 255);
    K().SetFader(1, 1, 200);
    K().SetMaster(128);
    K().SetBlackout(true);
    EXPECT_TRUE(K().IsBlackout());
    EXPECT_EQ(Slot(1), 0);
    EXPECT_EQ(K().GetChannelLevel(1), 200);
    // A level change during the blackout is kept, not sent.
    K().SetFader(1, 1, 100);
    EXPECT_EQ(Slot(1), 0);

    // A second device joins mid-blackout: its first frame is dark.
    C().m_aOutChans[1]->AddPatch(513);
    K().SetFader(1, 1, 102);
    CLoopbackBus::Instance().SetDeviceCount(2);
    DmxRequestDrop();
    DmxRefreshProc(0, 0, 0, 0, 0);
    DmxRefreshProc(0, 0, 0, 0, 0);
    ASSERT_EQ(DmxDeviceCount(), 2);
    DmxRefreshProc(0, 0, 0, 0, 0);
    EXPECT_EQ(CLoopbackBus::Instance().LastOutput(0)[1], 0);
    EXPECT_EQ(CLoopbackBus::Instance().LastOutput(1)[1], 0);

    // Off: the kept levels return at the next transfer, under the same master.
    K().SetBlackout(false);
    DmxRefreshProc(0, 0, 0, 0, 0);
    EXPECT_EQ(CLoopbackBus::Instance().LastOutput(0)[1], 102 * 128 / 255);
    EXPECT_EQ(CLoopbackBus::Instance().LastOutput(1)[1], 102 * 128 / 255);
    EXPECT_EQ(Count(Change::BLACKOUT), 2);
}

TEST_F(ControlFixture, FadeTimeTextIsCheckedAndAWrongOneKeepsTheOldTime)
{
    const std::tuple<const char16_t*, bool, int> cases[] = {
        {u"3", true, 30},     {u"2.5", true, 25},  {u" 0 ", true, 0},  {u".5", true, 5},
        {u"99.9", true, 999}, {u"０．５", true, 5}, {u"7.", true, 70},  {u"100", false, 0},
        {u"-1", false, 0},    {u"3.05", false, 0}, {u"", false, 0},    {u"abc", false, 0},
        {u"1e1", false, 0},   {u".", false, 0},
    };
    for (const auto& [text, ok, tenths] : cases) {
        K().SetFadeTime(12);
        QString strError;
        const QString str = QString::fromUtf16(text);
        EXPECT_EQ(K().SetFadeTimeText(str, &strError), ok) << str.toStdString();
        EXPECT_EQ(K().GetFadeTime(), ok ? tenths : 12) << str.toStdString();
        EXPECT_EQ(strError.isEmpty(), ok) << str.toStdString();
    }
    EXPECT_FALSE(K().SetFadeTime(1000));
    EXPECT_FALSE(K().SetFadeTime(-1));
}

// A show loaded is told fader by fader, only where a level changed; the mix
// follows and the show is not marked modified.
TEST_F(ControlFixture, ALoadedShowIsToldFaderByFader)
{
    K().SelectRow(0, 1);
    K().SetLever(0, 255);
    K().SetFader(2, 4, 90);
    m_doc.SetModifiedFlag(false);
    m_changes.clear();
    BYTE levels[72] = {};
    levels[24 * (2 - 1) + (4 - 1)] = 90;  // as it is
    levels[24 * (1 - 1) + (6 - 1)] = 200;
    C().LoadFaderLevels(levels, 72);
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_EQ(m_changes[0].nKind, Change::FADER);
    EXPECT_EQ(m_changes[0].nIndex, 1);
    EXPECT_EQ(m_changes[0].nChannel, 6);
    EXPECT_EQ(m_changes[0].nValue, 200);
    EXPECT_EQ(K().GetChannelLevel(6), 200);
    EXPECT_FALSE(m_doc.IsModified());
}
