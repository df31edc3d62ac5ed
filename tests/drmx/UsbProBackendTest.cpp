#include "PtyWidget.h"

#include "drmx/CDrMXCandidates.h"
#include "drmx/CUsbProBackend.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class UsbProBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path().toStdString();
        m_roots.byIdDirs = {m_root + "/by-id"};
        m_roots.sysClassTty = m_root + "/class/tty";
        m_roots.devDir = m_root + "/dev";
        m_roots.lockDirs = {m_root + "/lock"};
        for (const char* d : {"/by-id", "/class/tty", "/dev", "/lock"})
            fs::create_directories(m_root + d);
    }

    void Link(const std::string& dir, const std::string& name, const std::string& target)
    {
        fs::remove(m_root + dir + "/" + name);
        fs::create_symlink(target, m_root + dir + "/" + name);
    }

    // A USB serial port in the tty class whose USB device has these descriptors.
    void AddSysPort(const std::string& tty, const std::string& manufacturer, const std::string& product,
                    const std::string& target)
    {
        const std::string usb = m_root + "/devices/usb-" + tty;
        fs::create_directories(usb + "/iface/" + tty);
        std::ofstream(usb + "/manufacturer") << manufacturer << "\n";
        std::ofstream(usb + "/product") << product << "\n";
        fs::create_directories(m_root + "/class/tty/" + tty);
        fs::create_symlink(usb + "/iface/" + tty, m_root + "/class/tty/" + tty + "/device");
        Link("/dev", tty, target);
    }

    QTemporaryDir m_tmp;
    std::string m_root;
    CUsbProScanRoots m_roots;
};

std::vector<std::uint8_t> frameOf(int seed)
{
    std::vector<std::uint8_t> f(513);
    for (std::size_t i = 1; i < f.size(); ++i)
        f[i] = static_cast<std::uint8_t>(i * 3 + static_cast<std::size_t>(seed));
    f[0] = 0;
    return f;
}

// Reads until the device has input (bounded: the pty delivers at once).
bool readSoon(CDrMXDevice& d, std::vector<std::uint8_t>& frame)
{
    for (int i = 0; i < 200; ++i) {
        if (d.Read(frame.data(), 513, 10))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
}  // namespace

TEST_F(UsbProBackendTest, DetectsWidgetsByNameOrDescriptorsThatAnswerTheSerialRequest)
{
    PtyWidget pro({0x78, 0x56, 0x34, 0x12});
    PtyWidget plainFtdi({0x11, 0x11, 0x11, 0x11});      // answers, but its name says nothing of DMX
    PtyWidget silent({0x22, 0x22, 0x22, 0x22}, false);  // named like a widget, never answers
    PtyWidget bySys({0x01, 0x90, 0x00, 0x00});
    PtyWidget unprogrammed({0xFF, 0xFF, 0xFF, 0xFF});
    Link("/by-id", "usb-ENTTEC_DMX_USB_PRO_EN123456-if00-port0", pro.Path());
    Link("/by-id", "usb-FTDI_FT232R_USB_UART_A5XXXXXX-if00-port0", plainFtdi.Path());
    Link("/by-id", "usb-ENTTEC_DMX_USB_PRO_Mk2_EN999999-if00-port0", silent.Path());
    Link("/by-id", "usb-Someone_DMX_USB_PRO_clone-if00-port0", unprogrammed.Path());
    Link("/by-id", "usb-ENTTEC_DMX_USB_PRO_EN123456-if00-port0-again", pro.Path());  // same port twice
    AddSysPort("ttyUSB7", "ENTTEC", "DMX USB PRO", bySys.Path());
    AddSysPort("ttyUSB8", "FTDI", "FT232R USB UART", plainFtdi.Path());

    CUsbProBackend backend(0, "", m_roots);
    const std::string pts = unprogrammed.Path().substr(unprogrammed.Path().find_last_of('/') + 1);
    const std::string unprogrammedId = "PRO-" + pts;
    EXPECT_EQ(backend.Enumerate(),
              (std::vector<std::u16string>{u"PRO12345678", std::u16string(unprogrammedId.begin(), unprogrammedId.end()),
                                           u"PRO00009001"}));
    EXPECT_EQ(plainFtdi.Labels(), std::vector<int>{});  // an unrelated port is never written to

    // A port locked by a live program (here: this test's parent) is left
    // alone; a stale lock of a process that is gone is not.
    const std::string proName = pro.Path().substr(pro.Path().find_last_of('/') + 1);
    std::ofstream(m_root + "/lock/LCK.." + proName) << "      " << getppid() << "\n";
    const auto asked = pro.Labels().size();
    CUsbProBackend locked(2, pro.Path(), m_roots);
    EXPECT_EQ(locked.Enumerate(), std::vector<std::u16string>{});
    EXPECT_EQ(pro.Labels().size(), asked);  // not even asked
    std::ofstream(m_root + "/lock/LCK.." + proName) << "      " << 999999999 << "\n";
    EXPECT_EQ(CUsbProBackend(3, pro.Path(), m_roots).Enumerate(), std::vector<std::u16string>{u"PRO12345678"});

    // An explicit port needs no name, but must answer too.
    EXPECT_EQ(CUsbProBackend(1, plainFtdi.Path()).Enumerate(), std::vector<std::u16string>{u"PRO11111111"});
    EXPECT_EQ(CUsbProBackend(1, silent.Path()).Enumerate(), std::vector<std::u16string>{});
    EXPECT_EQ(CUsbProBackend(1, m_root + "/no-such-port").Enumerate(), std::vector<std::u16string>{});
}

TEST_F(UsbProBackendTest, OutputInputWriteTimeoutUnplugAndReplug)
{
    auto widget = std::make_unique<PtyWidget>(std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12});
    Link("/by-id", "usb-ENTTEC_DMX_USB_PRO_EN123456-if00-port0", widget->Path());
    CUsbProBackend backend(0, "", m_roots);
    ASSERT_EQ(backend.Enumerate(), std::vector<std::u16string>{u"PRO12345678"});
    auto device = backend.Open(u"PRO12345678");
    ASSERT_TRUE(device);
    EXPECT_FALSE(backend.Open(u"PRO12345678"));  // one handle per widget
    EXPECT_FALSE(backend.Open(u"PRO00000000"));

    // Output: label 6, start code first, the whole frame.
    const auto f1 = frameOf(1);
    ASSERT_TRUE(device->Write(f1.data(), 513, 500));
    ASSERT_TRUE(widget->WaitFrames(1));
    EXPECT_EQ(widget->Frames()[0], f1);

    // Input: nothing yet leaves the frame alone; a clean label 5 fills it;
    // a faulty one after it changes nothing.
    std::vector<std::uint8_t> in(513, 0x44);
    EXPECT_FALSE(device->Read(in.data(), 513, 10));
    EXPECT_EQ(in, std::vector<std::uint8_t>(513, 0x44));
    std::vector<std::uint8_t> label5(514, 0);
    for (std::size_t i = 2; i < label5.size(); ++i)
        label5[i] = static_cast<std::uint8_t>(255 - i);
    widget->SendInput(label5);
    ASSERT_TRUE(readSoon(*device, in));
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(in.begin() + 1, in.end()), std::vector<std::uint8_t>(label5.begin() + 2, label5.end()));
    const auto good = in;
    widget->SendInput({0x02, 0x00, 9, 9, 9});             // overrun reported
    widget->SendRaw({0x7E, 0x05, 0x03, 0x00, 0, 0, 7});  // no end byte
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(device->Read(in.data(), 513, 10));
    EXPECT_EQ(in, good);

    // While outputting the widget is asked nothing else: a request would
    // turn its port to input. Enumerating again lists it without asking.
    EXPECT_EQ(backend.Enumerate(), std::vector<std::u16string>{u"PRO12345678"});
    const auto labels = widget->Labels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), 10);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), 10), 1);

    // A line that does not take bytes: writes still return at once (the
    // device's own writer waits), and fail once the frame before has waited
    // longer than the timeout; once the line drains, the cut message is
    // finished before the newest frame, so the widget never sees a broken one.
    widget->SetReading(false);
    int writes = 0;
    while (writes < 5000 && device->Write(f1.data(), 513, 20)) {
        ++writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LT(writes, 5000);
    EXPECT_EQ(device->LastProblem(), DrMXProblem::WriteTimedOut);
    widget->SetReading(true);
    const auto f2 = frameOf(2);
    ASSERT_TRUE(device->Write(f2.data(), 513, 2000));
    // Before f2 come the first frame, some of the writes that went through
    // (the newest waiting one wins) and, when it had begun, the cut one:
    // wait for f2 itself, not for a count.
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t n = 1; widget->WaitFrames(n); ++n) {
        frames = widget->Frames();
        if (frames.back() == f2)
            break;
    }
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        ASSERT_EQ(frames[i], f1) << i;
    EXPECT_EQ(frames.back(), f2);

    // Unplug: writes fail (so the refresh drops the device).
    widget->Unplug();
    EXPECT_FALSE(device->Write(f1.data(), 513, 500));
    EXPECT_FALSE(device->Write(f1.data(), 513, 500));
    device.reset();

    // Replug, on another port: found again by its serial number.
    widget = std::make_unique<PtyWidget>(std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12});
    Link("/by-id", "usb-ENTTEC_DMX_USB_PRO_EN123456-if00-port0", widget->Path());
    ASSERT_EQ(backend.Enumerate(), std::vector<std::u16string>{u"PRO12345678"});
    device = backend.Open(u"PRO12345678");
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->Write(f2.data(), 513, 500));
    ASSERT_TRUE(widget->WaitFrames(1));
    EXPECT_EQ(widget->Frames()[0], f2);
}

// The settings offer the ports that look like widgets (by name or by their
// USB descriptors), each once, as device strings; other serial ports are
// not offered. Nothing is opened to find them.
TEST_F(UsbProBackendTest, PortsThatLookLikeWidgetsAreOffered)
{
    PtyWidget widget({0x78, 0x56, 0x34, 0x12});
    std::ofstream(m_root + "/dev/other") << "";
    Link("/by-id", "usb-ENTTEC_DMX_USB_PRO_EN012345-if00-port0", widget.Path());
    Link("/by-id", "usb-Some_Modem-if00", m_root + "/dev/other");
    AddSysPort("ttyUSB7", "ENTTEC", "DMX USB PRO", widget.Path());
    const auto found = CDrMXCandidates::Find(m_roots, 100);
    std::vector<std::string> devices;
    for (const auto& c : found)
        if (c.strDevice.rfind("usbpro://", 0) == 0)
            devices.push_back(c.strDevice);
    EXPECT_EQ(devices, std::vector<std::string>{"usbpro://" + fs::canonical(widget.Path()).string()});
    EXPECT_TRUE(widget.Frames().empty()) << "a port was written to";
}
