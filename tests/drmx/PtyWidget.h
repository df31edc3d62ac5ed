#pragma once
// A pseudo-terminal that plays a DMX USB Pro widget by its public serial
// protocol: it answers the serial-number request, keeps the label 6 frames
// it is sent, and sends label 5 input on request. Closing it is an unplug.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyWidget
{
public:
    // serial: the 4 bytes of the label 10 reply; answers false: a serial
    // device that is not a widget (it never replies).
    explicit PtyWidget(std::vector<std::uint8_t> serial, bool answers = true);
    ~PtyWidget();  // unplugs

    const std::string& Path() const { return m_slavePath; }
    void Unplug();
    // Stop taking bytes off the line, so that writes to it back up.
    void SetReading(bool reading) { m_reading = reading; }
    void SendInput(const std::vector<std::uint8_t>& label5Data);
    void SendRaw(const std::vector<std::uint8_t>& bytes);

    std::vector<std::vector<std::uint8_t>> Frames();   // label 6 data received so far
    std::vector<int> Labels();                        // every label received, in order
    // Waits (bounded) until n label 6 frames have arrived.
    bool WaitFrames(std::size_t n);

private:
    static std::vector<std::uint8_t> Message(int label, const std::vector<std::uint8_t>& data);
    void Run();
    void Handle(int label, const std::vector<std::uint8_t>& data);

    int m_master = -1;
    int m_slaveKeep = -1;  // keeps the line up while no one else has it open
    std::string m_slavePath;
    std::vector<std::uint8_t> m_serial;
    bool m_answers;
    std::atomic<bool> m_reading{true};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_frames;
    std::vector<int> m_labels;
    std::vector<std::uint8_t> m_buffer;
    std::thread m_thread;
};
