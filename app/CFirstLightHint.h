#pragma once
// The status line's hint for a dark stage that the operator may not expect:
// faders are up in a row, but neither lever plays that row (both levers OFF
// at start, or set to other rows), so moving them lights nothing. Said in
// plain words with what to do; nothing when a lever plays a row whose
// faders are up (a row being set up blind beside it is normal work).
#include <QCoreApplication>
#include <QString>

class CDeskControl;

class CFirstLightHint
{
    Q_DECLARE_TR_FUNCTIONS(CFirstLightHint)
public:
    // The hint for the desk as it stands; empty when there is none.
    static QString Text(const CDeskControl& control);
};
