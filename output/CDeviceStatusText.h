#pragma once
// What the status line says about the output devices: one entry per device
// and the summary for the device that carries dimmers 1-512. Texts only, so
// that each state's wording can be checked without a window.
#include "output/CDmxDeviceStatus.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

class CDeviceStatusText
{
    Q_DECLARE_TR_FUNCTIONS(CDeviceStatusText)
public:
    // A device string fit for one line: at most nMax characters, control
    // characters shown as U+FFFD.
    static constexpr int kShortChars = 32;
    static constexpr int kDetailChars = 80;
    static QString ShortDevice(const QString& strDevice, int nMax = kShortChars);

    // "出力中", "探しています", "異常: reason", ...
    static QString StateText(const CDmxDeviceStatus& status);
    // The entry: short device, state, and while live the frame rate (frames
    // that went out; "resting" while only keep-alives go) and (for devices
    // that read) whether input arrives.
    // dFps < 0: no rate measured yet.
    static QString Entry(const CDmxDeviceStatus& status, double dFps);
    // Everything about the device, for the tooltip: the string (up to
    // kDetailChars), its dimmers, state and the last error in full.
    static QString Details(const CDmxDeviceStatus& status);

    // The device carrying dimmers 1-512, or null when none is configured.
    static const CDmxDeviceStatus* FirstUniverse(const QVector<CDmxDeviceStatus>& arrStatus);
    // True when dimmers 1-512 go out now.
    static bool IsLive(const QVector<CDmxDeviceStatus>& arrStatus);
    // True when the device carrying dimmers 1-512 sends and something is
    // known to take its frames (a wire, a daemon, an answering node).
    static bool IsConfirmed(const QVector<CDmxDeviceStatus>& arrStatus);
    static bool IsConfirmed(const CDmxDeviceStatus& status);
    static QString SummaryText(bool bLive, bool bConfirmed = true);
    // "出力中", or what is known of the far end of a network device.
    static QString LiveText(DrMXPeer peer);
    static QString SummaryDetails(const QVector<CDmxDeviceStatus>& arrStatus);
    static QString BlackoutText();
};
