/*
 * Opens a non-blocking duplex ALSA sequencer client with one port. The port is connected both ways
 * to the address in m_strPath after its "seq:" prefix, and messages pass through it via
 * CMidiSeqEvent. A caller waits on PollFds and then calls Read; Write sends feedback to
 * subscribers. Close releases the handle and is run by the destructor and by each failed step of
 * Open.
 */
#include "remote/CMidiSeqPort.h"

#include "remote/CMidiSeqEvent.h"

#include <QCoreApplication>

#include <alsa/asoundlib.h>

#include <poll.h>

CMidiSeqPort::~CMidiSeqPort() { Close(); }

bool CMidiSeqPort::Open(QString* pError)
{
    // Already open: success without reopening.
    if (m_pSeq)
        return true;
    // Fills the translated error with the path and reason, closes whatever was opened so far, and
    // returns false.
    auto fail = [&](const char* pszWhy) {
        if (pError)
            *pError = QCoreApplication::translate("CMidiSeqPort", "MIDI シーケンサ %1 を使えません: %2")
                          .arg(m_strPath, QString::fromLocal8Bit(pszWhy));
        Close();
        return false;
    };
    int nErr = snd_seq_open(&m_pSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (nErr < 0) {
        // Reset so that Close finds no handle to close.
        m_pSeq = nullptr;
        return fail(snd_strerror(nErr));
    }
    snd_seq_set_client_name(m_pSeq, "Kalvo CF");
    // The port is readable and writable with subscriptions both ways, so it can receive the
    // device's events and send it feedback.
    m_nPort = snd_seq_create_simple_port(m_pSeq, "Kalvo CF",
                                         SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_READ |
                                             SND_SEQ_PORT_CAP_SUBS_READ,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (m_nPort < 0)
        return fail(snd_strerror(m_nPort));
    snd_seq_addr_t addr{};
    // mid(4) drops "seq:"; the rest is parsed as a client and port address.
    const QByteArray target = m_strPath.mid(4).toLocal8Bit();
    if ((nErr = snd_seq_parse_address(m_pSeq, &addr, target.constData())) < 0)
        return fail(snd_strerror(nErr));
    // Its controls come to us; our feedback goes to it.
    if ((nErr = snd_seq_connect_from(m_pSeq, m_nPort, addr.client, addr.port)) < 0)
        return fail(snd_strerror(nErr));
    // The result is not checked: a failed output connection still leaves the port open for input.
    snd_seq_connect_to(m_pSeq, m_nPort, addr.client, addr.port);  // input only is fine too
    return true;
}

void CMidiSeqPort::Close()
{
    if (m_pSeq)
        snd_seq_close(m_pSeq);
    m_pSeq = nullptr;
    m_nPort = -1;
}

std::vector<int> CMidiSeqPort::PollFds() const
{
    std::vector<int> fds;
    if (!m_pSeq)
        return fds;
    const int nCount = snd_seq_poll_descriptors_count(m_pSeq, POLLIN);
    // A negative count is taken as no descriptors.
    std::vector<pollfd> pfds(static_cast<std::size_t>(std::max(0, nCount)));
    const int nGot = snd_seq_poll_descriptors(m_pSeq, pfds.data(), static_cast<unsigned int>(pfds.size()), POLLIN);
    for (int i = 0; i < nGot; ++i)
        fds.push_back(pfds[static_cast<std::size_t>(i)].fd);
    return fds;
}

std::vector<CMidiMessage> CMidiSeqPort::Read()
{
    std::vector<CMidiMessage> out;
    if (!m_pSeq)
        return out;
    snd_seq_event_t* pEv = nullptr;
    // A bounded batch: a flood never holds the user interface for long.
    for (int i = 0; i < 1024 && snd_seq_event_input(m_pSeq, &pEv) >= 0 && pEv; ++i) {
        // One 14-bit controller event can give two messages.
        const auto msgs = CMidiSeqEvent::Translate(*pEv);
        out.insert(out.end(), msgs.begin(), msgs.end());
    }
    return out;
}

void CMidiSeqPort::Write(const std::vector<CMidiMessage>& msgs)
{
    if (!m_pSeq)
        return;
    for (const CMidiMessage& msg : msgs) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, m_nPort);
        // Each event goes directly to every subscriber, the port connected by Open included, not
        // through a queue.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        CMidiSeqEvent::ToEvent(msg, ev);
        // Events are buffered and drained once for the whole batch.
        snd_seq_event_output_buffer(m_pSeq, &ev);
    }
    snd_seq_drain_output(m_pSeq);
}
