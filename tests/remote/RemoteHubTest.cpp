// The remote inputs on a real desk: pausing stops what they ask at once and
// resuming brings it back; who changed the desk is named for the status line.
#include "control/ControlFixture.h"
#include "remote/CRemoteHub.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using RemoteHubTest = ControlFixture;

TEST_F(RemoteHubTest, PausedRemoteControlChangesNothingUntilResumed)
{
    CRemoteHub hub(&K());
    QSignalSpy spy(&hub, &CRemoteHub::statusChanged);
    const CRemoteCommand master{CRemoteControl::Of(CRemoteControl::MASTER), 100};
    const CRemoteCommand go{CRemoteControl::Of(CRemoteControl::GO), 1};

    hub.SetPaused(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(hub.Apply(master, QStringLiteral("OSC 192.168.1.20")));
    EXPECT_FALSE(hub.Apply(go));
    EXPECT_EQ(K().GetMaster(), 255);
    EXPECT_EQ(K().GetFadeState(), CGoFade::IDLE);
    CRemoteHub::Status status = hub.GetStatus();
    EXPECT_TRUE(status.bPaused);
    EXPECT_EQ(status.nPausedDropped, 2u);
    EXPECT_TRUE(status.arrRecent.isEmpty());  // asking is not changing

    hub.SetPaused(false);
    EXPECT_TRUE(hub.Apply(master, QStringLiteral("OSC 192.168.1.20")));
    EXPECT_TRUE(hub.Apply({CRemoteControl::Lever(0), 10}, QStringLiteral("MIDI /dev/midi1")));
    EXPECT_EQ(K().GetMaster(), 100);
    status = hub.GetStatus();
    EXPECT_FALSE(status.bPaused);
    EXPECT_EQ(status.arrRecent, (QStringList{"MIDI /dev/midi1", "OSC 192.168.1.20"}));
    EXPECT_TRUE(status.bOscAllowAll);
    hub.SetOscAllowList(CRemoteAllowList::Parse(QStringLiteral("192.168.1.0/24")));
    EXPECT_FALSE(hub.GetStatus().bOscAllowAll);
}
