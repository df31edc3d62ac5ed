// The part of the "ola://" devices that needs OLA's client library, built
// as a module of its own (kalvo-cf-ola.so) that the program loads only when
// an OLA device is opened or its universes are listed (COlaModule): the
// library and those it brings in are not held by a desk that does not use them.
#include "drmx/COlaBackend.h"
#include "drmx/COlaModule.h"
#include "drmx/CDrMXDevice.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/ClientWrapper.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

namespace {

// One connection to olad, run by a thread of its own: every libola call and
// callback happens on that thread; the refresh thread only hands over the
// latest frame and takes the latest input.
class COlaDevice : public CDrMXDevice
{
public:
    COlaDevice(unsigned outputUniverse, long long inputUniverse)
        : m_outputUniverse(outputUniverse), m_inputUniverse(inputUniverse)
    {
    }

    ~COlaDevice() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            if (m_server)
                m_server->Terminate();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    // Connects; false when olad does not answer.
    bool Start()
    {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_started.wait(lock, [this] { return m_setupDone; });
        return m_connected;
    }

    bool Write(const std::uint8_t* frame, int nLength, int) override
    {
        if (m_lost.load()) {
            SetProblem(DrMXProblem::ServerNotRunning);  // olad closed the connection
            return false;
        }
        if (nLength < 1)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_server || m_stopping)
            return false;
        // Non-zero start codes cannot travel through the client API.
        if (frame[0] != 0)
            return false;
        m_output.fill(0);
        std::memcpy(m_output.data(), frame + 1, static_cast<std::size_t>(std::min(nLength - 1, 512)));
        if (!m_sendQueued) {
            m_sendQueued = true;
            m_server->Execute(ola::NewSingleCallback(this, &COlaDevice::SendLatest));
        }
        return true;
    }

    // olad keeps sending the last frame it was given; a frame not yet
    // handed over keeps the ticks.
    std::int64_t QuietForUs() const override
    {
        if (m_lost.load())
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sendQueued ? 0 : SelfRepeatingQuietUs;
    }

    bool Read(std::uint8_t* frame, int nLength, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_haveInput || nLength < 1)
            return false;
        frame[0] = 0;
        std::memcpy(frame + 1, m_input.data(), static_cast<std::size_t>(std::min(nLength - 1, 512)));
        return true;
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "kalvo-ola");
        ola::client::OlaClientWrapper wrapper(false);  // never launch olad
        const bool ok = wrapper.Setup();
        if (ok) {
            wrapper.SetCloseCallback(ola::NewCallback(this, &COlaDevice::OnClosed));
            ola::client::OlaClient* client = wrapper.GetClient();
            client->SetDMXCallback(ola::NewCallback(this, &COlaDevice::OnDmx));
            if (m_inputUniverse >= 0)
                client->RegisterUniverse(static_cast<unsigned>(m_inputUniverse), ola::client::REGISTER,
                                         ola::NewSingleCallback(this, &COlaDevice::OnRegistered));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_setupDone = true;
            m_connected = ok;
            if (ok) {
                m_client = wrapper.GetClient();
                m_server = wrapper.GetSelectServer();
                if (m_stopping)
                    m_server->Terminate();
            }
        }
        m_started.notify_all();
        if (!ok)
            return;
        wrapper.GetSelectServer()->Run();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_server = nullptr;
        m_client = nullptr;
    }

    void SendLatest()
    {
        ola::DmxBuffer buffer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sendQueued = false;
            buffer.Set(m_output.data(), static_cast<unsigned>(m_output.size()));
        }
        if (!m_lost.load()) {
            m_client->SendDMX(m_outputUniverse, buffer, ola::client::SendDMXArgs());
            CountFrameOut();
        }
    }

    void OnDmx(const ola::client::DMXMetadata& metadata, const ola::DmxBuffer& data)
    {
        if (m_inputUniverse < 0 || metadata.universe != static_cast<unsigned>(m_inputUniverse))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Slots a short buffer does not carry are 0.
        m_input.fill(0);
        unsigned length = static_cast<unsigned>(m_input.size());
        data.Get(m_input.data(), &length);
        m_haveInput = true;
    }

    void OnRegistered(const ola::client::Result& result)
    {
        // Without the registration no input arrives; the output still works,
        // so the device stays usable.
        if (!result.Success())
            m_registrationFailed = true;
    }

    // olad went away. Nothing is left for this thread to do, and libola's
    // loop would go on polling the dead connection at full speed, taking a
    // core from the other devices' threads until the refresh drops this
    // device: the loop ends here (a new device connects again).
    void OnClosed()
    {
        m_lost = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_server)
            m_server->Terminate();
    }

    const unsigned m_outputUniverse;
    const long long m_inputUniverse;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_started;
    bool m_setupDone = false;
    bool m_connected = false;
    bool m_stopping = false;
    ola::io::SelectServer* m_server = nullptr;
    ola::client::OlaClient* m_client = nullptr;  // OLA thread only
    std::array<std::uint8_t, 512> m_output{};
    bool m_sendQueued = false;
    std::array<std::uint8_t, 512> m_input{};
    bool m_haveInput = false;

    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_registrationFailed{false};
};

}  // namespace

KALVO_OLA_ENTRY CDrMXDevice* kalvo_ola_open(unsigned outputUniverse, long long inputUniverse)
{
    auto device = std::make_unique<COlaDevice>(outputUniverse, inputUniverse);
    return device->Start() ? device.release() : nullptr;
}

namespace {
void takeUniverses(std::vector<COlaBackend::Universe>* pList, ola::io::SelectServer* pServer,
                   const ola::client::Result& result, const std::vector<ola::client::OlaUniverse>& universes)
{
    if (result.Success())
        for (const auto& u : universes)
            pList->push_back({u.Id(), u.Name()});
    pServer->Terminate();
}
}  // namespace

KALVO_OLA_ENTRY void kalvo_ola_list_universes(int nTimeoutMs, std::vector<COlaBackend::Universe>* pList)
{
    ola::client::OlaClientWrapper wrapper(false);  // never launch olad
    if (!wrapper.Setup())
        return;
    ola::io::SelectServer* pServer = wrapper.GetSelectServer();
    wrapper.GetClient()->FetchUniverseList(ola::NewSingleCallback(&takeUniverses, pList, pServer));
    pServer->RegisterSingleTimeout(static_cast<unsigned>(std::max(nTimeoutMs, 1)),
                                   ola::NewSingleCallback(pServer, &ola::io::SelectServer::Terminate));
    pServer->Run();
}
