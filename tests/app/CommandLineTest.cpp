#include "app/CCommandLine.h"

#include <gtest/gtest.h>

// What the command line asks for: the devices, the show, and the answers
// that end the program before a window appears.
TEST(CommandLineTest, OptionsFilesAndTheEndOfOptions)
{
    using A = CCommandLine::Action;
    struct Case
    {
        QStringList args;
        A action;
        QStringList files;
        QString bad;
    };
    const Case cases[] = {
        {{"kalvo-cf"}, A::Run, {}, {}},
        {{"kalvo-cf", "show.kalvo", "--dmx", "loopback://"}, A::Run, {"show.kalvo"}, {}},
        // After "--" everything is a file name, options and dashes too.
        {{"kalvo-cf", "--dmx=loopback://", "--", "-x.kalvo", "--help", "--dmx", "y"}, A::Run,
         {"-x.kalvo", "--help", "--dmx", "y"}, {}},
        {{"kalvo-cf", "--", "--"}, A::Run, {"--"}, {}},
        // Qt's own options, with their values, are Qt's.
        {{"kalvo-cf", "-platform", "offscreen", "--style=fusion", "-reverse", "a.kalvo"}, A::Run, {"a.kalvo"}, {}},
        {{"kalvo-cf", "--help"}, A::Help, {}, {}},
        {{"kalvo-cf", "a.kalvo", "-h"}, A::Help, {"a.kalvo"}, {}},
        {{"kalvo-cf", "--version"}, A::Version, {}, {}},
        {{"kalvo-cf", "--versoin"}, A::BadOption, {}, "--versoin"},
        {{"kalvo-cf", "-x.kalvo"}, A::BadOption, {}, "-x.kalvo"},
        {{"kalvo-cf", "--dmx", "loopback://", "--dmx-device"}, A::BadOption, {}, "--dmx-device"},
        {{"kalvo-cf", "-style"}, A::BadOption, {}, "-style"},  // a valued option of Qt's without its value
        {{"kalvo-cf", "--platform", "offscreen", "--keep-running=yes"}, A::BadOption, {}, "--keep-running=yes"},
        {{"kalvo-cf", "--", "a.kalvo"}, A::Run, {"a.kalvo"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CCommandLine line = CCommandLine::Parse(c.args);
        EXPECT_EQ(line.m_action, c.action);
        EXPECT_EQ(line.m_arrFiles, c.files);
        EXPECT_EQ(line.m_strBadOption, c.bad);
    }

    const CCommandLine line = CCommandLine::Parse({"kalvo-cf", "--dmx", "artnet://127.0.0.2/0", "--dmx=ola://1",
                                                   "--dmx"});
    EXPECT_EQ(line.m_arrDevices, (QStringList{"artnet://127.0.0.2/0", "ola://1"}));
    EXPECT_EQ(line.m_arrErrors.size(), 1);  // the --dmx without a device
    EXPECT_TRUE(CCommandLine::Usage(true).contains("artnet://HOST[:PORT]/PORTADDRESS"));
    EXPECT_TRUE(CCommandLine::Version().startsWith("Kalvo CF "));
}
