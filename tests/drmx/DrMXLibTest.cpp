/*
 * Drives the DrMX C-style API over the registry. It checks enumeration across several backends,
 * opening by identifier, a write and read through the loopback bus, failures from write faults and
 * unplugging, and closing. FixedIdsBackend lists identifiers it never opens, so the test shows
 * which identifiers enumeration drops and that a listed one can still fail to open.
 */
#include "support/DrMXEnumerate.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "drmx/DrMXLib.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A backend that offers fixed identifiers, some of them unusable.
class FixedIdsBackend : public CDrMXBackend
{
public:
    explicit FixedIdsBackend(std::vector<std::u16string> ids) : m_ids(std::move(ids)) {}
    std::vector<std::u16string> Enumerate() override { return m_ids; }
    // Open always fails here, so an identifier from this backend is listed but gives no handle.
    std::unique_ptr<CDrMXDevice> Open(const std::u16string&) override { return nullptr; }

private:
    std::vector<std::u16string> m_ids;
};

}  // namespace

TEST(DrMXLibTest, EnumerationOpenTransferClose)
{
    auto& bus = CLoopbackBus::Instance();
    bus.Reset();
    bus.SetDeviceCount(2);
    CDrMXRegistry::Instance().SetBackends(
        {std::make_shared<CLoopbackBackend>(),
         std::make_shared<FixedIdsBackend>(std::vector<std::u16string>{
             u"LOOP0", u"", u"EXACTLY15CHARSX", u"SIXTEEN_CHARS_XX", u"NOOPEN"})});

    // The bus has two devices, so LOOP0 and LOOP1 are listed. The empty and the 16-character
    // identifiers are dropped, and the 15-character one is kept. The fixed backend's own "LOOP0"
    // is not listed a second time.
    EXPECT_EQ(EnumerateAllDevices(), (std::vector<std::u16string>{u"LOOP0", u"LOOP1", u"EXACTLY15CHARSX", u"NOOPEN"}));

    EXPECT_EQ(DrMX_OpenIDW(u"NOOPEN"), 0u);
    EXPECT_EQ(DrMX_OpenIDW(u"UNKNOWN"), 0u);
    const HDRMX h = DrMX_OpenIDW(u"LOOP1");
    ASSERT_NE(h, 0u);

    DrMXSlot out[DRMX_FRAME_SIZE];
    DrMXSlot in[DRMX_FRAME_SIZE];
    for (int i = 0; i < DRMX_FRAME_SIZE; ++i) {
        out[i] = static_cast<std::uint8_t>(i);
        in[i] = 0;
    }
    // Slot 5 of device 1's input is set to 42, so the read below must return it.
    CLoopbackBus::Frame input{};
    input[5] = 42;
    bus.SetInputFrame(1, input);
    EXPECT_EQ(DrMX_Write(h, out, DRMX_FRAME_SIZE, 500), 1);
    EXPECT_EQ(bus.LastOutput(1)[300], static_cast<std::uint8_t>(300));
    EXPECT_EQ(DrMX_Read(h, in, DRMX_FRAME_SIZE, 10), 1);
    EXPECT_EQ(in[5].load(), 42);

    // A write fault on device 1 makes Write return 0.
    bus.SetWriteFault(1, true);
    EXPECT_EQ(DrMX_Write(h, out, DRMX_FRAME_SIZE, 500), 0);
    // Dropping the bus to one device makes LOOP1 vanish, so Write also returns 0. Restoring the
    // count lets the closes below run against a present device.
    bus.SetDeviceCount(1);  // unplugged
    EXPECT_EQ(DrMX_Write(h, out, DRMX_FRAME_SIZE, 500), 0);
    bus.SetDeviceCount(2);

    DrMX_Close(h);
    DrMX_Close(h);  // twice: ignored
    // After a close, the handle is no longer accepted, and neither is handle 0. No handle stays
    // counted as open.
    EXPECT_EQ(DrMX_Write(h, out, DRMX_FRAME_SIZE, 500), 0);
    EXPECT_EQ(DrMX_Write(0, out, DRMX_FRAME_SIZE, 500), 0);
    EXPECT_EQ(CDrMXRegistry::Instance().OpenCount(), 0);
    CDrMXRegistry::Instance().SetBackends({});
    bus.Reset();
}
