/*
 * Plays a USB Pro widget on a pseudo-terminal. The constructor opens the master side and puts the
 * slave side in raw mode. It keeps the slave side open and starts a thread that runs Run. Run cuts
 * the bytes read from the master into whole messages and passes each to Handle. Handle records
 * labels and label 6 frames under m_mutex, and answers label 10 with the serial when m_answers is
 * set. Tests read copies through Frames and Labels. Unplug must stop and join the thread before it
 * closes the descriptors.
 */
#include "PtyWidget.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyWidget::PtyWidget(std::vector<std::uint8_t> serial, bool answers) : m_serial(std::move(serial)), m_answers(answers)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure the constructor returns without a thread and with an empty Path, so nothing
    // can open the widget.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    m_slavePath = ptsname(m_master);
    m_slaveKeep = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(m_slaveKeep, &tio);
    // Raw mode passes every byte through unchanged. A line discipline could otherwise alter bytes
    // or hold them back.
    cfmakeraw(&tio);
    tcsetattr(m_slaveKeep, TCSANOW, &tio);
    m_thread = std::thread([this] { Run(); });
}

PtyWidget::~PtyWidget()
{
    Unplug();
}

void PtyWidget::Unplug()
{
    // Run checks m_stop on each pass, and its poll waits at most 10 ms, so the join returns
    // promptly. The descriptors are closed only after the join, so the thread never reads a closed
    // one.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slaveKeep >= 0)
        close(m_slaveKeep);
    if (m_master >= 0)
        close(m_master);
    m_slaveKeep = m_master = -1;
}

void PtyWidget::SendRaw(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop continues from where the last write
    // stopped. It gives up on an error or once Unplug has closed the master.
    while (done < bytes.size() && m_master >= 0) {
        const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Layout: 0x7E, label, length low byte, length high byte, data, 0xE7. A 4-byte serial gives 9
// bytes, with length bytes 04 00.
std::vector<std::uint8_t> PtyWidget::Message(int label, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> m(data.size() + 5);
    m[0] = 0x7E;
    m[1] = static_cast<std::uint8_t>(label);
    m[2] = static_cast<std::uint8_t>(data.size() & 0xFF);
    m[3] = static_cast<std::uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), m.begin() + 4);
    m[data.size() + 4] = 0xE7;
    return m;
}

void PtyWidget::SendInput(const std::vector<std::uint8_t>& data)
{
    SendRaw(Message(5, data));
}

std::vector<std::vector<std::uint8_t>> PtyWidget::Frames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::vector<int> PtyWidget::Labels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_labels;
}

bool PtyWidget::WaitFrames(std::size_t n)
{
    // 500 tries of 10 ms bound the wait to about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (Frames().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void PtyWidget::Handle(int label, const std::vector<std::uint8_t>& data)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_labels.push_back(label);
        if (label == 6)
            m_frames.push_back(data);
    }
    // The reply is written after the lock is released, so a slow write never blocks Frames or
    // Labels.
    if (label == 10 && m_answers) {
        SendRaw(Message(10, m_serial));
    }
}

// A deliberately plain reader, independent of the desk's own parser: whole
// messages only, from a 0x7E to the 0xE7 its length says.
void PtyWidget::Run()
{
    std::uint8_t buf[4096];
    while (!m_stop) {
        // While reading is off, bytes pile up in the pty until the desk's writes block.
        if (!m_reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        const ssize_t n = read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        m_buffer.insert(m_buffer.end(), buf, buf + n);
        for (;;) {
            std::size_t s = 0;
            // Bytes before the first 0x7E cannot start a message and are thrown away.
            while (s < m_buffer.size() && m_buffer[s] != 0x7E)
                ++s;
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(s));
            if (m_buffer.size() < 4)
                break;
            // The length is little-endian. A 513-slot frame has bytes 01 02, so a whole message
            // needs 518 bytes in the buffer.
            const std::size_t len = m_buffer[2] | (m_buffer[3] << 8);
            if (m_buffer.size() < len + 5)
                break;
            if (m_buffer[len + 4] == 0xE7)
                Handle(m_buffer[1], std::vector<std::uint8_t>(m_buffer.begin() + 4, m_buffer.begin() + 4 + static_cast<long>(len)));
            // If the end byte is wrong, only the 0x7E is dropped, so the search restarts at the
            // next start byte instead of skipping a whole length.
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_buffer[len + 4] == 0xE7 ? len + 5 : 1));
        }
    }
}
