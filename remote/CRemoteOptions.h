#pragma once
// The remote inputs asked for on the command line and kept in the settings:
// where OSC listens (empty = off), the hosts that may use it (empty = every
// host) and the MIDI device files.
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class CRemoteOptions
{
public:
    // Takes --osc WHERE / --osc=WHERE, --osc-allow LIST and --midi DEVICE /
    // --midi=DEVICE (repeatable) out of arrArgs; a malformed one is reported
    // in *pErrors.
    static CRemoteOptions TakeArguments(QStringList& arrArgs, QStringList* pErrors);
    // What the settings hold.
    static CRemoteOptions FromSettings();
    void SaveOsc() const;
    void SaveMidi() const;
    static QString HelpText();
    // Takes every "--NAME VALUE" and "--NAME=VALUE" of the names given out of
    // arrArgs, in order (what follows "--" stays); one without a value is
    // reported in *pErrors and left out.
    static QList<std::pair<QString, QString>> TakeValued(QStringList& arrArgs, std::initializer_list<const char*> names,
                                                         QStringList* pErrors);

    bool m_bOscGiven = false;   // --osc was on the command line
    QString m_strOsc;
    bool m_bOscAllowGiven = false;  // --osc-allow was on the command line
    QString m_strOscAllow;
    bool m_bMidiGiven = false;  // --midi was on the command line
    QStringList m_arrMidi;
};
