/*
 * Opens a MIDI device either as a sequencer port or as a non-blocking file, and drives it from the
 * event loop. Socket notifiers call the read handlers, which pass each parsed message to
 * m_fnMessage. Write queues bytes in m_pending, and OnWritable drains them. A failed open or a
 * lost device starts m_retry, whose timeout calls Open again until an open succeeds and stops the
 * timer.
 */
#include "remote/CMidiDevice.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

CMidiDevice::CMidiDevice(const QString& strPath, QObject* pParent) : QObject(pParent), m_strPath(strPath)
{
    if (CMidiSeqPort::IsSeqPath(strPath))
        m_pSeq = std::make_unique<CMidiSeqPort>(strPath);
    m_retry.setInterval(2000);
    connect(&m_retry, &QTimer::timeout, this, [this] { Open(); });
}

CMidiDevice::~CMidiDevice() { Close(); }

// Each poll descriptor of the port gets its own read notifier; Close deletes them before it closes
// the port.
bool CMidiDevice::OpenSeq(QString* pError)
{
    if (m_pSeq->IsOpen())
        return true;
    if (!m_pSeq->Open(pError)) {
        m_retry.start();
        return false;
    }
    m_retry.stop();
    for (int fd : m_pSeq->PollFds()) {
        auto* pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(pNotifier, &QSocketNotifier::activated, this, &CMidiDevice::OnSeqReadable);
        m_seqNotifiers.append(pNotifier);
    }
    emit openChanged(true);
    return true;
}

void CMidiDevice::OnSeqReadable()
{
    for (const CMidiMessage& msg : m_pSeq->Read()) {
        if (m_fnMessage)
            m_fnMessage(msg);
        // The callback may have closed the port; the remaining messages are then dropped.
        if (!m_pSeq->IsOpen())
            return;
    }
}

bool CMidiDevice::Open(QString* pError)
{
    if (m_pSeq)
        return OpenSeq(pError);
    if (m_fd >= 0)
        return true;
    const QByteArray path = m_strPath.toLocal8Bit();
    // Non-blocking, so a read or write never holds the event loop. O_NOCTTY keeps a terminal from
    // becoming the controlling terminal.
    m_fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        if (pError)
            *pError = QCoreApplication::translate("CMidiDevice", "MIDI デバイス %1 を開けません: %2")
                          .arg(m_strPath, QString::fromLocal8Bit(std::strerror(errno)));
        m_retry.start();
        return false;
    }
    // A terminal carries the bytes as they are: no line editing, no echo.
    termios tio{};
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    m_retry.stop();
    // Parser state and unsent feedback from before a loss would otherwise mix into the new
    // connection.
    m_parser.Reset();
    m_pending.clear();
    m_pRead = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_pRead, &QSocketNotifier::activated, this, &CMidiDevice::OnReadable);
    m_pWrite = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // Enabled only while feedback waits, since a writable descriptor would otherwise signal
    // without pause.
    m_pWrite->setEnabled(false);
    connect(m_pWrite, &QSocketNotifier::activated, this, &CMidiDevice::OnWritable);
    emit openChanged(true);
    return true;
}

void CMidiDevice::Close()
{
    m_retry.stop();
    if (m_pSeq && m_pSeq->IsOpen()) {
        qDeleteAll(m_seqNotifiers);
        m_seqNotifiers.clear();
        m_pSeq->Close();
        emit openChanged(false);
        return;
    }
    if (m_fd < 0)
        return;
    delete m_pRead;
    delete m_pWrite;
    m_pRead = nullptr;
    m_pWrite = nullptr;
    ::close(m_fd);
    m_fd = -1;
    emit openChanged(false);
}

void CMidiDevice::Lost()
{
    Close();
    // Close stops the retry timer, so it has to be started after Close.
    m_retry.start();
}

void CMidiDevice::OnReadable()
{
    unsigned char buf[kReadChunk];
    const ssize_t n = ::read(m_fd, buf, sizeof(buf));
    // A read of 0 is end of file; EAGAIN and EINTR only mean nothing is there right now.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        Lost();  // unplugged, or the other end of a terminal closed
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (auto msg = m_parser.Feed(buf[i]); msg && m_fnMessage)
            m_fnMessage(*msg);
        if (m_fd < 0)
            return;  // closed by what the message did
    }
}

void CMidiDevice::Write(const std::vector<CMidiMessage>& msgs)
{
    if (m_pSeq) {
        m_pSeq->Write(msgs);
        return;
    }
    if (m_fd < 0 || msgs.empty())
        return;
    for (const CMidiMessage& msg : msgs) {
        const auto bytes = msg.Bytes();
        // Only whole messages are queued. With 4094 bytes pending, a 3-byte message would make
        // 4097, so it and every later one in msgs are dropped.
        if (m_pending.size() + static_cast<qsizetype>(bytes.size()) > kMaxPending)
            break;
        m_pending.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    OnWritable();
}

void CMidiDevice::OnWritable()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_pending.constData(), static_cast<size_t>(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        // The device takes no more for now, and the write notifier resumes the draining. Any other
        // failure, or a write of 0, counts as a loss.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        Lost();
        return;
    }
    m_pWrite->setEnabled(!m_pending.isEmpty());
}
