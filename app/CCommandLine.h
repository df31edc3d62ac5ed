#pragma once
// The program's command line: the DMX devices, OSC and MIDI, the show to open, and the
// options that answer at once (help, version) or end the program with the
// usage (an option the program does not know). Read before the window system
// is touched, so that these answers need no display.
#include "remote/CRemoteOptions.h"
#include "web/CWebOptions.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class CCommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CCommandLine)
public:
    enum class Action { Run, Help, Version, BadOption, RegisterFileType };

    // arrArgs[0] is the program. Qt's own options (-platform NAME, -style
    // NAME, ...) are left for Qt; everything after "--" is a file name.
    static CCommandLine Parse(const QStringList& arrArgs);

    // The usage line and the options; with bDevices, the device forms too.
    static QString Usage(bool bDevices);
    static QString Version();

    Action m_action = Action::Run;
    QStringList m_arrDevices;  // as --dmx gave them, else the stored list, else the default
    QStringList m_arrFiles;
    CRemoteOptions m_remote;   // --osc, --osc-allow and --midi
    CWebOptions m_web;         // --web, --web-cert and --web-key
    bool m_bKeepRunning = false;  // --keep-running: restart the desk after a crash
    QStringList m_arrErrors;   // usable options with a fault (a --dmx without a device)
    QStringList m_arrRemoteErrors;  // the same for the remote inputs (a bad --osc)
    QString m_strBadOption;    // the first unknown option
};
