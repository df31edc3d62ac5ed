// MIDI byte streams and sequencer events to messages; mappings, learning,
// pickup, presses, feedback and its echoes through the router; mappings in
// the settings.
#include "control/ControlFixture.h"
#include "remote/CMidiMapping.h"
#include "remote/CMidiParser.h"
#include "remote/CMidiRouter.h"
#include "remote/CMidiSeqEvent.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <map>

namespace {

using Msg = CMidiMessage;

std::vector<Msg> parse(const std::vector<int>& bytes)
{
    CMidiParser parser;
    std::vector<Msg> out;
    for (int b : bytes)
        if (auto m = parser.Feed(static_cast<std::uint8_t>(b)))
            out.push_back(*m);
    return out;
}

Msg cc(int ch, int n, int v) { return {Msg::CONTROL_CHANGE, ch, n, v}; }
Msg noteOn(int ch, int n, int v) { return {Msg::NOTE_ON, ch, n, v}; }
Msg noteOff(int ch, int n, int v) { return {Msg::NOTE_OFF, ch, n, v}; }
Msg bend(int ch, int v) { return {Msg::PITCH_BEND, ch, 0, v}; }

}  // namespace

TEST(MidiParserTest, ByteStreams)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<int> bytes;
        std::vector<Msg> expected;
    };
    const Case cases[] = {
        {"control change", {0xB0, 7, 100}, {cc(0, 7, 100)}},
        {"running status", {0xB3, 1, 2, 1, 3, 2, 4}, {cc(3, 1, 2), cc(3, 1, 3), cc(3, 2, 4)}},
        {"real-time inside a message", {0xB0, 0xF8, 7, 0xFE, 9, 0xFA, 8, 0xFF, 10}, {cc(0, 7, 9), cc(0, 8, 10)}},
        {"note on velocity 0 is off", {0x95, 60, 0, 61, 64}, {noteOff(5, 60, 0), noteOn(5, 61, 64)}},
        {"note off", {0x80, 60, 40}, {noteOff(0, 60, 40)}},
        {"pitch bend, LSB first", {0xEF, 0x7F, 0x7F, 0x00, 0x40}, {bend(15, 16383), bend(15, 8192)}},
        {"system exclusive skipped, real-time inside it too",
         {0xB0, 1, 1, 0xF0, 0x7E, 0xB0 - 0x80, 0xF8, 5, 0xF7, 0xB0, 2, 2},
         {cc(0, 1, 1), cc(0, 2, 2)}},
        {"system exclusive ends running status", {0xB0, 1, 1, 0xF0, 1, 0xF7, 3, 3}, {cc(0, 1, 1)}},
        {"a status inside system exclusive ends it", {0xF0, 1, 2, 0x90, 60, 100}, {noteOn(0, 60, 100)}},
        {"song position's data is not a control change", {0xB0, 1, 1, 0xF2, 5, 6, 7, 8}, {cc(0, 1, 1)}},
        {"program change and aftertouch pass by", {0xC0, 5, 6, 0xD1, 9, 0xA0, 60, 1, 0xB0, 7, 1}, {cc(0, 7, 1)}},
        {"data without status", {5, 6, 7, 0xB0, 7, 1}, {cc(0, 7, 1)}},
        {"a new status cuts a message short", {0xB0, 7, 0x90, 60, 1}, {noteOn(0, 60, 1)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.bytes), c.expected) << c.pszWhat;
    // Bytes out again, then parsed: the same messages.
    for (const Msg& m : {cc(2, 7, 127), noteOn(9, 36, 1), noteOff(0, 1, 0), bend(3, 12345)}) {
        const auto bytes = m.Bytes();
        EXPECT_EQ(parse(std::vector<int>(bytes.begin(), bytes.end())), std::vector<Msg>{m});
    }
}

TEST(MidiSeqEventTest, SequencerEventsToMessages)
{
    snd_seq_event_t ev{};
    ev.type = SND_SEQ_EVENT_CONTROLLER;
    ev.data.control = {3, {}, 7, 99};
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), std::vector<Msg>{cc(3, 7, 99)});
    ev.data.control.value = 1000;  // out of range: the top of a 7-bit control
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), std::vector<Msg>{cc(3, 7, 127)});
    ev.type = SND_SEQ_EVENT_CONTROL14;
    ev.data.control = {0, {}, 1, 0x1234};
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), (std::vector<Msg>{cc(0, 1, 0x1234 >> 7), cc(0, 33, 0x34)}));
    ev.type = SND_SEQ_EVENT_PITCHBEND;
    ev.data.control = {2, {}, 0, -8192};
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), std::vector<Msg>{bend(2, 0)});
    ev.data.control.value = 8191;
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), std::vector<Msg>{bend(2, 16383)});
    ev.type = SND_SEQ_EVENT_NOTEON;
    ev.data.note = {9, 36, 0, 0, 0};
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), std::vector<Msg>{noteOff(9, 36, 0)});
    ev.data.note.velocity = 100;
    EXPECT_EQ(CMidiSeqEvent::Translate(ev), std::vector<Msg>{noteOn(9, 36, 100)});
    ev.type = SND_SEQ_EVENT_PGMCHANGE;
    EXPECT_TRUE(CMidiSeqEvent::Translate(ev).empty());
    // Feedback goes out as the same messages it came in as.
    for (const Msg& m : {cc(1, 7, 64), noteOn(0, 60, 127), bend(5, 100)}) {
        snd_seq_event_t out{};
        CMidiSeqEvent::ToEvent(m, out);
        EXPECT_EQ(CMidiSeqEvent::Translate(out), std::vector<Msg>{m});
    }
}

namespace {

// The router against a desk that takes what it is given.
struct RouterFixture : ::testing::Test
{
    CMidiRouter router;
    std::map<int, int> desk;  // key -> value
    std::vector<CMidiMapping> learnt;
    CMidiRouter::Clock::time_point now{std::chrono::hours(1)};

    RouterFixture()
    {
        router.m_fnDeskValue = [this](const CRemoteControl& c) { return desk[c.Key()]; };
        router.m_fnLearned = [this](const CMidiMapping& m) { learnt.push_back(m); };
        router.m_fnNow = [this] { return now; };
    }
    // Hardware message in; commands applied to the desk; returned for checks.
    std::vector<CRemoteCommand> Play(const Msg& m, bool bGetsFeedback = true)
    {
        auto cmds = router.Receive(m, bGetsFeedback);
        for (const CRemoteCommand& c : cmds)
            desk[c.m_control.Key()] = c.m_nValue;
        return cmds;
    }
    void Learn(const CRemoteControl& target, const std::vector<Msg>& moves)
    {
        router.StartLearn(target);
        for (const Msg& m : moves)
            Play(m);
    }
};

}  // namespace

TEST_F(RouterFixture, FaderPicksUpOnlyWhenItReachesOrCrossesTheDesk)
{
    const auto fader = CRemoteControl::Fader(1, 5);
    Learn(fader, {cc(0, 7, 100)});
    ASSERT_EQ(router.Mappings().size(), 1);
    EXPECT_FALSE(router.IsLearning());
    EXPECT_TRUE(desk[fader.Key()] == 0) << "learning moves nothing";

    desk[fader.Key()] = 128;
    EXPECT_TRUE(Play(cc(0, 7, 20)).empty());   // stands below the desk's level
    EXPECT_TRUE(Play(cc(0, 7, 60)).empty());   // still below
    auto cmds = Play(cc(0, 7, 70));            // crossed 128 (level 141)
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].m_nValue, 141);
    EXPECT_EQ(Play(cc(0, 7, 0)).at(0).m_nValue, 0);  // holding: follows everything

    // Changed by something else (the pointer): let go until reached again.
    router.DeskChanged(fader, 200);
    desk[fader.Key()] = 200;
    EXPECT_TRUE(Play(cc(0, 7, 10)).empty());
    EXPECT_TRUE(Play(cc(0, 7, 98)).empty());  // level 197: close, not there
    cmds = Play(cc(0, 7, 102));               // level 205: crossed 200
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].m_nValue, 205);

    // Reaching exactly (a fader that stood still at the level) picks up too.
    desk[fader.Key()] = 129;
    router.DeskChanged(fader, 129);
    now += std::chrono::seconds(1);  // long after the feedback: not its echo
    EXPECT_EQ(Play(cc(0, 7, 64)).size(), 1u);  // 64 -> 129
}

TEST_F(RouterFixture, LearnsFourteenBitPairsAndPitchBend)
{
    const auto master = CRemoteControl::Of(CRemoteControl::MASTER);
    Learn(master, {cc(1, 3, 0), cc(1, 35, 0)});
    ASSERT_EQ(router.Mappings().size(), 1);
    EXPECT_EQ(router.Mappings()[0].m_nSource, CMidiMapping::CC14);
    EXPECT_EQ(learnt.back().m_nSource, CMidiMapping::CC14);
    // Coarse and fine parts together: 0x7F/0x7F is full, 0x40/0 is 128 (8192/16383*255 = 127.5).
    Play(cc(1, 3, 0x7F));
    Play(cc(1, 35, 0x7F));
    EXPECT_EQ(desk[master.Key()], 255);
    Play(cc(1, 3, 0x40));
    Play(cc(1, 35, 0));
    EXPECT_EQ(desk[master.Key()], 128);
    // A new coarse part alone starts its fine part from zero, as MIDI has it.
    Play(cc(1, 3, 0x41));
    Play(cc(1, 35, 0x7F));
    Play(cc(1, 3, 0x42));
    EXPECT_EQ(desk[master.Key()], router.Mappings()[0].ToLevel(0x42 << 7));

    // A controller 7 with an unrelated controller after it stays 7-bit.
    const auto lever = CRemoteControl::Lever(0);
    Learn(lever, {cc(0, 7, 0), cc(0, 1, 0)});
    EXPECT_EQ(router.Mappings().back().m_nSource, CMidiMapping::CC7);

    // A button pressed while a fader is learnt does not pair; pitch bend does.
    const auto faderB = CRemoteControl::Fader(3, 24);
    Learn(faderB, {noteOn(0, 60, 100), bend(4, 16383)});
    EXPECT_EQ(router.Mappings().back().m_nSource, CMidiMapping::PITCH_BEND);
    EXPECT_EQ(router.Mappings().back().m_target, faderB);

    // Learning the same hardware again moves the pair, never two desk controls on one fader.
    Learn(CRemoteControl::Fader(1, 1), {bend(4, 0)});
    int nOnBend = 0;
    for (const CMidiMapping& m : router.Mappings())
        nOnBend += m.m_nSource == CMidiMapping::PITCH_BEND ? 1 : 0;
    EXPECT_EQ(nOnBend, 1);
}

TEST_F(RouterFixture, ButtonsActOnPress)
{
    const auto blackout = CRemoteControl::Of(CRemoteControl::BLACKOUT);
    const auto row2 = CRemoteControl::RowButton(1, 2);
    const auto go = CRemoteControl::Of(CRemoteControl::GO);
    Learn(blackout, {noteOn(0, 40, 127)});
    Learn(row2, {cc(0, 80, 127)});
    Learn(go, {noteOn(0, 41, 127), noteOff(0, 41, 0)});
    ASSERT_EQ(router.Mappings().size(), 3);

    EXPECT_EQ(Play(noteOn(0, 40, 100)).at(0), (CRemoteCommand{blackout, 1}));
    EXPECT_TRUE(Play(noteOff(0, 40, 0)).empty());
    EXPECT_EQ(Play(noteOn(0, 40, 100)).at(0), (CRemoteCommand{blackout, 0}));  // a toggle
    // A control-change button: the rise past half is the press, holding it is not another.
    EXPECT_EQ(Play(cc(0, 80, 127)).at(0), (CRemoteCommand{CRemoteControl::LeverRow(1), 2}));
    EXPECT_TRUE(Play(cc(0, 80, 127)).empty());
    EXPECT_TRUE(Play(cc(0, 80, 0)).empty());
    EXPECT_EQ(Play(cc(0, 80, 127)).size(), 1u);
    EXPECT_EQ(Play(noteOn(0, 41, 1)).at(0), (CRemoteCommand{go, 1}));
}

TEST_F(RouterFixture, FeedbackShowsTheDeskButNeverPushesBackAFadersOwnMove)
{
    const auto fader = CRemoteControl::Fader(2, 2);
    const auto lever = CRemoteControl::Lever(1);
    Learn(fader, {cc(0, 7, 0)});
    Learn(lever, {cc(0, 4, 0), cc(0, 36, 0)});
    Learn(CRemoteControl::RowButton(0, 1), {noteOn(0, 50, 1)});
    Learn(CRemoteControl::RowButton(0, 3), {noteOn(0, 51, 1)});

    EXPECT_EQ(router.DeskChanged(fader, 255), std::vector<Msg>{cc(0, 7, 127)});
    // 128 of 255 is 8224 of 16383: coarse 64, fine 32.
    EXPECT_EQ(router.DeskChanged(lever, 128), (std::vector<Msg>{cc(0, 4, 64), cc(0, 36, 32)}));
    // Choosing lever A's row 3 lights its button and darkens the row 1 one.
    EXPECT_EQ(router.DeskChanged(CRemoteControl::LeverRow(0), 3),
              (std::vector<Msg>{noteOn(0, 50, 0), noteOn(0, 51, 127)}));
    EXPECT_TRUE(router.DeskChanged(CRemoteControl::Fader(1, 1), 5).empty());

    // The fader moves the desk; the desk's report of that move is not echoed.
    now += std::chrono::seconds(1);
    desk[fader.Key()] = 255;
    ASSERT_EQ(Play(cc(0, 7, 127)).size(), 1u);
    EXPECT_TRUE(router.DeskChanged(fader, 255).empty());
}

TEST_F(RouterFixture, TheDeviceSendingTheFeedbackBackIsNotTheOperatorsHand)
{
    using namespace std::chrono_literals;
    const auto lever = CRemoteControl::Lever(0);
    const auto master = CRemoteControl::Of(CRemoteControl::MASTER);
    const auto blackout = CRemoteControl::Of(CRemoteControl::BLACKOUT);
    const auto row = CRemoteControl::RowButton(1, 2);
    Learn(lever, {cc(0, 7, 0)});
    Learn(master, {cc(0, 4, 0), cc(0, 36, 0)});
    Learn(blackout, {noteOn(0, 40, 127)});
    Learn(row, {cc(0, 80, 127)});

    // The desk moves the lever (a GO); the echo of any value sent lately picks nothing up.
    for (int nLevel : {100, 110, 120}) {
        desk[lever.Key()] = nLevel;
        router.DeskChanged(lever, nLevel);
        now += 10ms;
    }
    EXPECT_TRUE(Play(cc(0, 7, 50)).empty());  // 100 sent, and 120 stands
    EXPECT_TRUE(Play(cc(0, 7, 60)).empty());  // 120 itself
    // What the operator does is not mistaken: values not sent pick up by crossing.
    EXPECT_TRUE(Play(cc(0, 7, 58)).empty());
    EXPECT_EQ(Play(cc(0, 7, 62)).size(), 1u);
    // Half a second later an equal value is a hand again.
    desk[lever.Key()] = 120;
    router.DeskChanged(lever, 120);
    now += 501ms;
    EXPECT_EQ(Play(cc(0, 7, 60)).size(), 1u);
    // A device that is sent no feedback echoes nothing: its values are its hand.
    router.DeskChanged(lever, 200);
    desk[lever.Key()] = 200;
    EXPECT_EQ(Play(cc(0, 7, 100), false).size(), 1u);

    // A 14-bit pair: coarse and fine coming back are one echo.
    desk[master.Key()] = 128;
    const auto sent = router.DeskChanged(master, 128);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(Play(sent[0]).empty());
    EXPECT_TRUE(Play(sent[1]).empty());
    EXPECT_EQ(desk[master.Key()], 128);

    // A button's lamp coming back is not a press, once; the next one is.
    router.DeskChanged(blackout, 1);
    desk[blackout.Key()] = 1;
    EXPECT_TRUE(Play(noteOn(0, 40, 127)).empty());
    EXPECT_EQ(Play(noteOn(0, 40, 127)).size(), 1u);
    router.DeskChanged(CRemoteControl::LeverRow(1), 2);
    EXPECT_TRUE(Play(cc(0, 80, 127)).empty());
    EXPECT_TRUE(Play(cc(0, 80, 0)).empty());
    EXPECT_EQ(Play(cc(0, 80, 127)).size(), 1u);
}

namespace {

// A desk whose levers are paired with a fader box that sends back what it
// gets after a delay: lever A on a control change, lever B on pitch bend.
struct EchoingBox : ControlFixture
{
    CMidiRouter router;
    std::vector<std::pair<std::chrono::steady_clock::time_point, Msg>> inFlight;
    std::chrono::milliseconds delay{0};

    void SetUp() override
    {
        ControlFixture::SetUp();
        router.m_fnDeskValue = [this](const CRemoteControl& c) { return K().GetLever(c.LeverIndex()); };
        router.m_fnNow = [this] { return m_now; };
        router.SetMappings({{CMidiMapping::CC7, 0, 7, CRemoteControl::Lever(0)},
                            {CMidiMapping::PITCH_BEND, 0, 0, CRemoteControl::Lever(1)}});
        K().AddListener([this](const Change& c) {
            if (c.nKind != Change::LEVER)
                return;
            for (const Msg& m : router.DeskChanged(CRemoteControl::Lever(c.nIndex), c.nValue))
                inFlight.emplace_back(m_now + delay, m);
        });
    }
    // Delivers what the box sends back by now, as the hub would.
    void Deliver()
    {
        while (!inFlight.empty() && inFlight.front().first <= m_now) {
            const Msg m = inFlight.front().second;
            inFlight.erase(inFlight.begin());
            for (const CRemoteCommand& cmd : router.Receive(m))
                K().SetLever(cmd.m_control.LeverIndex(), cmd.m_nValue);
        }
    }
};

}  // namespace

TEST_F(EchoingBox, AGoRunsToItsEndWhateverTheEchoDelay)
{
    for (int nDelay : {0, 8, 30, 100}) {
        SCOPED_TRACE(nDelay);
        delay = std::chrono::milliseconds(nDelay);
        K().SetFadeTime(30);
        K().SetLever(0, 0);
        K().SetLever(1, 255);
        for (int i = 0; i < 100; ++i) {  // the box settles
            m_now += std::chrono::milliseconds(10);
            Deliver();
        }
        K().Go();
        for (int i = 0; i < 2000 && (K().GetFadeState() != CGoFade::IDLE || !inFlight.empty()); ++i) {
            Advance(std::chrono::milliseconds(2));
            Deliver();
        }
        EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
        EXPECT_EQ(K().GetLever(0), 255);
        EXPECT_EQ(K().GetLever(1), 0);
        inFlight.clear();
    }
}

TEST(MidiMappingTest, SettingsRoundTripAndBadEntriesLeftOut)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("m.ini")), QSettings::IniFormat);
    QList<CMidiMapping> list;
    list.append({CMidiMapping::CC14, 15, 31, CRemoteControl::Fader(3, 24)});
    list.append({CMidiMapping::NOTE, 0, 127, CRemoteControl::RowButton(1, 0)});
    list.append({CMidiMapping::PITCH_BEND, 3, 0, CRemoteControl::Of(CRemoteControl::MASTER)});
    CMidiMapping::Save(settings, list);
    int nSkipped = -1;
    EXPECT_EQ(CMidiMapping::Load(settings, &nSkipped), list);
    EXPECT_EQ(nSkipped, 0);

    // Hand-edited entries that make no pair: a note on a fader, a channel 17,
    // an unknown control, a 14-bit controller above 31.
    settings.beginGroup(QStringLiteral("MIDI mappings"));
    settings.beginWriteArray(QStringLiteral("mapping"));
    const char* const bad[][4] = {{"note", "1", "5", "fader/1/1"},
                                  {"cc7", "17", "5", "master"},
                                  {"cc7", "1", "5", "fader/9/1"},
                                  {"cc14", "1", "40", "master"},
                                  {"cc7", "1", "x", "master"}};
    for (int i = 0; i < 5; ++i) {
        settings.setArrayIndex(3 + i);
        settings.setValue(QStringLiteral("source"), bad[i][0]);
        settings.setValue(QStringLiteral("channel"), bad[i][1]);
        settings.setValue(QStringLiteral("number"), bad[i][2]);
        settings.setValue(QStringLiteral("control"), bad[i][3]);
    }
    settings.endArray();
    settings.endGroup();
    EXPECT_EQ(CMidiMapping::Load(settings, &nSkipped), list);
    EXPECT_EQ(nSkipped, 5);
}
