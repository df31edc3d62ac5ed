#pragma once
// What the operator is told about one configured output device. The refresh
// and the devices' own threads keep it; the user-interface thread takes a
// copy of every device's record a few times a second with DmxStatusSnapshot
// (DoctorMXList.h), which never waits for a transfer.
#include "drmx/DrMXPeer.h"

#include <QString>
#include <QtGlobal>

struct CDmxDeviceStatus
{
    enum class State
    {
        Looking,          // not open yet: the refresh is looking for it
        Live,             // open, and its latest frame went out
        Failing,          // open, but its latest writes failed (strReason says why)
        NotFound,         // looked for and not there (strReason says what is missing)
        PeerUnreachable,  // the daemon or the network it needs does not answer (strReason)
    };

    QString strDevice;           // the device string as configured
    QString strKind;             // "artnet", "sacn", "usbpro", "ola" or "loopback"
    int nUniverse = 0;           // carries dimmers 512 * nUniverse + 1 to 512 * nUniverse + 512
    State state = State::Looking;
    QString strReason;           // for Failing, NotFound and PeerUnreachable; else empty
    quint64 nFramesSent = 0;     // frames that went out since the device was configured
    bool bResting = false;       // the levels rest: only keep-alive frames go out
    DrMXPeer peer = DrMXPeer::Direct;  // who is known to take the frames
    QString strPeerName;         // the answering node's short name(s), when one answered
    bool bInputArrives = false;  // the latest read brought input from the device
    QString strLastError;        // the latest problem seen, kept after recovery; empty when none
    qint64 nLastSuccessMs = -1;  // when a frame last went out (ms since the epoch); -1: never
};
