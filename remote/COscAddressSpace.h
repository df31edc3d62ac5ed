#pragma once
// The desk's OSC address space: one message (address, type tags, arguments)
// to a typed request, and a control back to its address for feedback.
// Levels are int 0-255 or float 0.0-1.0 read as lround(f * 255), both
// clamped; anything else a message can carry (true, false, nil, infinitum,
// strings...) is refused there. True and false work the switches (link,
// blackout, GO).
#include "remote/CRemoteCommand.h"

#include <QByteArray>

#include <lo/lo_osc_types.h>

struct COscRequest
{
    enum Kind { COMMAND, SUBSCRIBE, UNSUBSCRIBE, REFRESH, NOTHING, REFUSED };
    Kind m_nKind = REFUSED;
    CRemoteCommand m_command;
    int m_nPort = 0;  // SUBSCRIBE: the port to send to, 0 = the one it came from
};

class COscAddressSpace
{
public:
    static constexpr const char* kPrefix = "/kalvo/";

    // NOTHING is a well-formed message that asks nothing (a button's release).
    static COscRequest Parse(const char* pszPath, const char* pszTypes, lo_arg** ppArgs, int nArgs);
    static QByteArray AddressOf(const CRemoteControl& control);
    // The wire value of a control's state: fade time in seconds, else the int.
    static bool IsFloatValue(const CRemoteControl& control) { return control.m_nKind == CRemoteControl::FADE_TIME; }

private:
    // The control named by the address after the prefix, or an invalid one.
    static CRemoteControl ControlOf(const char* pszRest);
    // The first argument as a number; false for a missing, non-numeric,
    // NaN or infinite one.
    static bool Number(const char* pszTypes, lo_arg** ppArgs, int nArgs, double& fValue, bool& bFloat);
};
