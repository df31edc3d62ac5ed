// --osc, --osc-allow and --midi taken out of the command line; MIDI devices
// that are not there.
#include "remote/CMidiDevice.h"
#include "remote/CRemoteOptions.h"

#include <gtest/gtest.h>

TEST(RemoteOptionsTest, OscAndMidiArguments)
{
    QStringList args = {"kalvo-cf", "--osc", "9000", "--midi", "/dev/midi1", "show.kalvo",
                        "--midi=/dev/snd/midiC1D0", "--midi", "/dev/midi1", "--", "--osc"};
    QStringList errors;
    CRemoteOptions options = CRemoteOptions::TakeArguments(args, &errors);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(options.m_bOscGiven);
    EXPECT_EQ(options.m_strOsc, "9000");
    EXPECT_EQ(options.m_arrMidi, (QStringList{"/dev/midi1", "/dev/snd/midiC1D0"}));
    // What is not ours stays, and nothing after "--" is an option.
    EXPECT_EQ(args, (QStringList{"kalvo-cf", "show.kalvo", "--", "--osc"}));

    // Malformed: said, and OSC stays as the settings have it.
    for (const QStringList& bad : {QStringList{"kalvo-cf", "--osc", "port"}, QStringList{"kalvo-cf", "--osc"},
                                   QStringList{"kalvo-cf", "--osc=1.2.3.4:"}, QStringList{"kalvo-cf", "--midi="}}) {
        QStringList a = bad;
        errors.clear();
        options = CRemoteOptions::TakeArguments(a, &errors);
        EXPECT_EQ(errors.size(), 1) << bad.join(' ').toStdString();
        EXPECT_FALSE(options.m_bOscGiven);
        EXPECT_EQ(a, QStringList{"kalvo-cf"});
    }

    // The allow-list: what can be read is kept, each bad part said; nothing
    // readable lets no host in rather than every host.
    struct Case
    {
        QStringList args;
        int nErrors;
        QString strAllow;
    };
    const Case cases[] = {
        {{"kalvo-cf", "--osc-allow", "192.168.1.0/24,10.0.0.5"}, 0, "192.168.1.0/24, 10.0.0.5"},
        {{"kalvo-cf", "--osc-allow=10.0.0.5 tablet.local"}, 1, "10.0.0.5"},
        {{"kalvo-cf", "--osc-allow", "tablet.local"}, 1, "0.0.0.0/32"},
        {{"kalvo-cf", "--osc-allow"}, 1, ""},
    };
    for (const Case& c : cases) {
        QStringList a = c.args;
        errors.clear();
        options = CRemoteOptions::TakeArguments(a, &errors);
        EXPECT_EQ(errors.size(), c.nErrors) << c.args.join(' ').toStdString();
        EXPECT_EQ(options.m_strOscAllow, c.strAllow) << c.args.join(' ').toStdString();
        EXPECT_EQ(a, QStringList{"kalvo-cf"});
    }
}

TEST(MidiDeviceTest, MissingDevicesSayWhyAndStayClosed)
{
    // A device file that is not there, and a sequencer client nobody has (or no sequencer at all).
    for (const char* pszPath : {"/dev/kalvo-no-such-midi", "seq:kalvo-no-such-client"}) {
        CMidiDevice device(QString::fromLatin1(pszPath));
        QString strError;
        EXPECT_FALSE(device.Open(&strError)) << pszPath;
        EXPECT_TRUE(strError.contains(QString::fromLatin1(pszPath))) << strError.toStdString();
        EXPECT_FALSE(device.IsOpen());
        device.Write({CMidiMessage{}});  // feedback to a closed device goes nowhere
    }
}
