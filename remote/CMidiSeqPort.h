#pragma once
// A port of the ALSA sequencer connected both ways to one client's port
// ("seq:20:0", or "seq:NAME" for a client by name): its events in as channel
// messages, feedback out as events. For machines with a sequencer; the
// device files of CMidiDevice need none.
#include "remote/CMidiMessage.h"

#include <QString>

#include <vector>

typedef struct _snd_seq snd_seq_t;

class CMidiSeqPort
{
public:
    static bool IsSeqPath(const QString& strPath) { return strPath.startsWith(QLatin1String("seq:")); }

    explicit CMidiSeqPort(const QString& strPath) : m_strPath(strPath) {}
    ~CMidiSeqPort();
    CMidiSeqPort(const CMidiSeqPort&) = delete;
    CMidiSeqPort& operator=(const CMidiSeqPort&) = delete;

    // False with the reason when there is no sequencer or no such port.
    bool Open(QString* pError);
    void Close();
    bool IsOpen() const { return m_pSeq != nullptr; }
    // The descriptors to wait on for input.
    std::vector<int> PollFds() const;
    // Every event waiting, as channel messages.
    std::vector<CMidiMessage> Read();
    void Write(const std::vector<CMidiMessage>& msgs);

private:
    QString m_strPath;
    snd_seq_t* m_pSeq = nullptr;
    int m_nPort = -1;
};
