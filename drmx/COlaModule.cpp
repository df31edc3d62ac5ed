/*
 * Loads the OLA module at most once per process, under a std::once_flag, from the first listed
 * place where a file exists. It resolves the module's two entry points into a single COlaModule
 * that is never freed. Get, Error and IsLoaded all report the outcome of that one attempt, and
 * Open and ListUniverses call through the resolved pointers.
 */
#include "drmx/COlaModule.h"

#include "drmx/CDrMXDevice.h"

#include <atomic>
#include <mutex>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {
std::once_flag g_once;
const COlaModule* g_pModule = nullptr;
// Atomic so that IsLoaded can be asked from any thread without triggering the load, unlike Get.
std::atomic<bool> g_bLoaded{false};
std::string g_strError;  // written once, under g_once
}  // namespace

std::vector<std::string> COlaModule::Places()
{
    std::vector<std::string> places;
    char self[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string place(self, static_cast<std::size_t>(n));
        // Cuts after the last '/' to leave the program's folder, then appends a step up and the
        // module folder, so the path is relative to where the executable sits.
        place.erase(place.rfind('/') + 1);
        place.append("../" KALVO_MODULE_DIR "/").append(FileName);
        places.push_back(std::move(place));
    }
#ifdef KALVO_OLA_MODULE_BUILT
    places.emplace_back(KALVO_OLA_MODULE_BUILT);
#endif
    return places;
}

const COlaModule* COlaModule::Get()
{
    std::call_once(g_once, [] {
        for (const std::string& place : Places()) {
            // A place with no file is skipped. The first file found ends the search whether or not
            // it loads, so a failing dlopen does not fall through to later places.
            if (access(place.c_str(), F_OK) != 0)
                continue;
            // Never closed: devices made by it may live until the program ends.
            void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                g_strError = why ? why : place;
                return;
            }
            // Both entry points are checked before the module is published, so g_pModule is either
            // null or has both pointers set.
            auto* module = new COlaModule;
            module->m_fnOpen = reinterpret_cast<decltype(&kalvo_ola_open)>(dlsym(handle, "kalvo_ola_open"));
            module->m_fnList =
                reinterpret_cast<decltype(&kalvo_ola_list_universes)>(dlsym(handle, "kalvo_ola_list_universes"));
            if (!module->m_fnOpen || !module->m_fnList) {
                delete module;
                g_strError = place + ": not a module of this program";
                return;
            }
            g_pModule = module;
            g_bLoaded = true;
            return;
        }
        // Reached only when no listed place had a file.
        g_strError = std::string(FileName) + " is not installed";
    });
    return g_pModule;
}

std::string COlaModule::Error()
{
    // Calls Get first so the message reflects a finished load attempt; it is empty once the module
    // is loaded.
    return Get() ? std::string() : g_strError;
}

bool COlaModule::IsLoaded()
{
    return g_bLoaded;
}

std::unique_ptr<CDrMXDevice> COlaModule::Open(unsigned outputUniverse, long long inputUniverse) const
{
    return std::unique_ptr<CDrMXDevice>(m_fnOpen(outputUniverse, inputUniverse));
}

std::vector<COlaBackend::Universe> COlaModule::ListUniverses(int nTimeoutMs) const
{
    std::vector<COlaBackend::Universe> list;
    m_fnList(nTimeoutMs, &list);
    return list;
}
