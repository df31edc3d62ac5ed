// OLA's client library comes with the module, and the module only when an
// "ola://" device is opened or olad's universes are listed: a desk without
// OLA never holds it.
#include "drmx/COlaBackend.h"
#include "drmx/COlaModule.h"
#include "drmx/CDrMXDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {
bool mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}
}  // namespace

TEST(OlaModuleTest, TheLibraryComesOnlyWithTheModuleAndTheModuleOnlyWhenUsed)
{
    if (COlaModule::IsLoaded())
        GTEST_SKIP() << "an earlier test in this process used OLA";
    ASSERT_FALSE(COlaBackend::ServerAnswers(COlaBackend::SERVER_PORT, 50)) << "an olad runs in this namespace";
    // Listing and enumerating with no olad: no module needed.
    COlaBackend backend(0, 1);
    EXPECT_TRUE(backend.Enumerate().empty());
    EXPECT_TRUE(COlaBackend::ListUniverses(100).empty());
    EXPECT_FALSE(COlaModule::IsLoaded());
    EXPECT_FALSE(mapped("libola.so"));
    EXPECT_FALSE(mapped("libprotobuf"));

    const COlaModule* pModule = COlaModule::Get();
    ASSERT_NE(pModule, nullptr) << COlaModule::Error();
    EXPECT_TRUE(mapped(COlaModule::FileName));
    EXPECT_TRUE(mapped("libola.so"));
    // olad is not there: no device, and no hang.
    EXPECT_EQ(pModule->Open(1, -1), nullptr);
    EXPECT_TRUE(pModule->ListUniverses(100).empty());
}
