/*
 * Tests how output channels keep their patch lists, how repatching a dimmer moves it between
 * lists, and how a channel's level reaches the slots of loopback devices. The fixture builds
 * channels 0..24 and dimmers 0..512, patches channel n to dimmer n for 1..24, and puts one
 * loopback device in the list. Each test then reads the device's slots back through OutSlot.
 */
#include "OutputFixture.h"

#include "output/CDimmer.h"
#include "output/COutChan.h"
#include "output/Repatch.h"

#include <memory>
#include <vector>

// A console's worth of channels and dimmers with the initial patch
// (channel n drives dimmer n) and one loopback device in the list.
class PatchTest : public OutputFixture
{
protected:
    // RepatchTable calls this again for each case inside one test, so the containers are emptied
    // first; otherwise the channel array would grow and index i would no longer hold channel i.
    void SetUp() override
    {
        OutputFixture::SetUp();
        m_chans.clear();
        m_dimmers.clear();
        m_aOutChans.RemoveAll();
        for (int i = 0; i <= 24; ++i) {
            m_chans.push_back(std::make_unique<COutChan>());
            m_aOutChans.Add(m_chans.back().get());
        }
        // Dimmers 25..512 are left as constructed; the table treats them as sitting on channel 0.
        for (int d = 0; d <= 512; ++d)
            m_dimmers.push_back(std::make_unique<CDimmer>());
        for (int i = 1; i <= 24; ++i) {
            m_dimmers[static_cast<size_t>(i)]->SetChannel(i);
            m_aOutChans[i]->AddPatch(i);
        }
        // One tick lets the refresh find the loopback device before any slot is read.
        Bus().SetDeviceCount(1);
        Tick();
        ASSERT_EQ(DmxDeviceCount(), 1);
    }
    std::vector<int> List(int chan)
    {
        CArray<int> a;
        m_aOutChans[chan]->GetPatch(a);
        return std::vector<int>(a.begin(), a.end());
    }
    void Repatch(int d, int n, ERepatchOrder order = ERepatchOrder::AddFirst)
    {
        RepatchDimmer(m_dimmers[static_cast<size_t>(d)].get(), d, n, m_aOutChans, order);
    }

    std::vector<std::unique_ptr<COutChan>> m_chans;
    std::vector<std::unique_ptr<CDimmer>> m_dimmers;
    CArray<COutChan*> m_aOutChans;
};

TEST_F(PatchTest, ListOperations)
{
    COutChan c;
    EXPECT_EQ(c.AddPatch(5), 1);
    EXPECT_EQ(c.AddPatch(9), 2);
    EXPECT_EQ(c.AddPatch(5), 2);     // already there
    EXPECT_EQ(c.RemovePatch(0), 2);  // 0 is never removed
    EXPECT_EQ(c.RemovePatch(4), 2);  // not there
    EXPECT_EQ(c.AddPatch(0), 3);
    EXPECT_EQ(c.RemovePatch(5), 2);
    CArray<int> out;
    out.Add(99);
    // GetPatch replaces what was in out: the 99 is gone, and the entries come back in the order
    // they were added, {9, 0}.
    c.GetPatch(out);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{9, 0}));
}

TEST_F(PatchTest, RepatchTable)
{
    struct Case
    {
        const char* name;
        int dimmer, newChan;
        ERepatchOrder order;
        int oldChan;
        std::vector<int> oldList, newList;
        BYTE slot;
    };
    // Channel n sits at level 10 n before each case.
    const Case cases[] = {
        {"7 from 3 to 5, add first", 7, 5, ERepatchOrder::AddFirst, 3, {3}, {5, 7}, 50},
        {"7 from 3 to 5, remove first", 7, 5, ERepatchOrder::RemoveFirst, 3, {3}, {5, 7}, 50},
        {"7 to channel 0 outputs 0", 7, 0, ERepatchOrder::AddFirst, 3, {3}, {7}, 0},
        {"7 to 99: no list holds it and its slot goes dark", 7, 99, ERepatchOrder::AddFirst, 3, {3}, {}, 0},
        {"7 to -3: same", 7, -3, ERepatchOrder::RemoveFirst, 3, {3}, {}, 0},
        {"same channel again keeps the patch", 3, 3, ERepatchOrder::AddFirst, 3, {3}, {3}, 30},
        {"25 from channel 0 to 2", 25, 2, ERepatchOrder::AddFirst, 0, {}, {2, 25}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 1; i <= 24; ++i)
            m_aOutChans[i]->SetLevel(static_cast<BYTE>(10 * i));
        // Only cases whose starting channel differs from the initial patch repatch first. For
        // example, dimmer 7 starts on channel 7 and is moved to 3, while dimmer 3 on channel 3
        // needs no move.
        if (c.oldChan != (c.dimmer <= 24 ? c.dimmer : 0))
            Repatch(c.dimmer, c.oldChan);
        // The slot shows the old channel's level, e.g. 30 for channel 3.
        EXPECT_EQ(OutSlot(0, c.dimmer), 10 * c.oldChan);
        Repatch(c.dimmer, c.newChan, c.order);
        EXPECT_EQ(m_dimmers[static_cast<size_t>(c.dimmer)]->GetChannel(), c.newChan);
        EXPECT_EQ(List(c.oldChan), c.oldList);
        // Only channels 0..24 exist in the array, so 99 and -3 have no list to check.
        if (c.newChan >= 0 && c.newChan <= 24) {
            EXPECT_EQ(List(c.newChan), c.newList);
        }
        for (int i = 0; i <= 24; ++i) {
            if (i != c.oldChan && i != c.newChan && i != c.dimmer) {
                EXPECT_EQ(List(i), i == 0 ? std::vector<int>{} : std::vector<int>{i}) << "channel " << i;
            }
        }
        EXPECT_EQ(OutSlot(0, c.dimmer), c.slot);
        // Each case resets the output, so the next SetUp starts from the initial patch.
        TearDown();
    }
}

TEST_F(PatchTest, LevelsReachEveryPatchedSlotOfTheRightDevice)
{
    Bus().SetDeviceCount(2);
    // The drop plus two ticks rebuild the list so that it holds both devices.
    DmxRequestDrop();
    Tick();
    Tick();
    ASSERT_EQ(DmxDeviceCount(), 2);
    COutChan c;
    for (int a : {1, 300, 512, 513, 1024})
        c.AddPatch(a);
    c.SetLevel(77);
    EXPECT_EQ(OutSlot(0, 1), 77);
    EXPECT_EQ(OutSlot(0, 300), 77);
    EXPECT_EQ(OutSlot(0, 512), 77);
    EXPECT_EQ(OutSlot(1, 1), 77);    // dimmer 513: device 1, slot 1
    EXPECT_EQ(OutSlot(1, 512), 77);  // dimmer 1024
    EXPECT_EQ(OutSlot(0, 0), 0);
    EXPECT_EQ(OutSlot(1, 0), 0);
    COutChan empty;
    empty.SetLevel(9);  // empty list: only stored
    EXPECT_EQ(empty.GetLevel(), 9);
    int k = -1, slot = -1;
    // Address 512 gives device 0 slot 512. Address 513 gives device 1 slot 1, checked as 1001.
    DmxAddressToSlot(512, k, slot);
    EXPECT_EQ(k * 1000 + slot, 512);
    DmxAddressToSlot(513, k, slot);
    EXPECT_EQ(k * 1000 + slot, 1001);
}
