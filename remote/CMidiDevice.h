#pragma once
// A raw MIDI device file (/dev/snd/midiC*D*, /dev/midi*, or a terminal that
// carries MIDI bytes) read as a byte stream on the event loop, and written
// with feedback; or, for "seq:CLIENT:PORT", a port of the ALSA sequencer. A
// device that goes away is opened again every two seconds.
#include "remote/CMidiParser.h"
#include "remote/CMidiSeqPort.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

class CMidiDevice : public QObject
{
    Q_OBJECT
public:
    // Bytes read per wake-up: a flood from the device never holds the
    // user interface for long.
    static constexpr int kReadChunk = 4096;
    // Feedback a device has not taken yet; beyond it new feedback is dropped.
    static constexpr int kMaxPending = 4096;

    explicit CMidiDevice(const QString& strPath, QObject* pParent = nullptr);
    ~CMidiDevice() override;

    // False with the reason when the file cannot be opened; it is tried
    // again later all the same.
    bool Open(QString* pError = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0 || (m_pSeq && m_pSeq->IsOpen()); }
    QString Path() const { return m_strPath; }

    void Write(const std::vector<CMidiMessage>& msgs);

    std::function<void(const CMidiMessage& msg)> m_fnMessage;

signals:
    void openChanged(bool bOpen);

private:
    void OnReadable();
    void OnWritable();
    void Lost();
    bool OpenSeq(QString* pError);
    void OnSeqReadable();

    QString m_strPath;
    int m_fd = -1;
    QSocketNotifier* m_pRead = nullptr;
    QSocketNotifier* m_pWrite = nullptr;
    CMidiParser m_parser;
    QByteArray m_pending;
    std::unique_ptr<CMidiSeqPort> m_pSeq;
    QList<QSocketNotifier*> m_seqNotifiers;
    QTimer m_retry;
};
