#pragma once
// A kind of DMX interface (a protocol or a driver) configured for one device
// string. Enumeration lists the identifiers of the devices it can reach now;
// Open opens one of them.
#include "drmx/CDrMXDevice.h"
#include "drmx/DrMXProblem.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CDrMXBackend
{
public:
    virtual ~CDrMXBackend();
    // Identifiers of at most 15 UTF-16 units, unique among this backend's
    // devices. Reachable devices only: an interface that is not there is not listed.
    virtual std::vector<std::u16string> Enumerate() = 0;
    // nullptr when the device cannot be opened.
    virtual std::unique_ptr<CDrMXDevice> Open(const std::u16string& id) = 0;

    // How many universes this configured entry drives, each by the identifier
    // of the same place in Enumerate's list.
    virtual int Places() const { return 1; }
    // True when Enumerate and Open never wait for hardware or the network,
    // so the refresh may call them in its own tick.
    virtual bool LooksUpQuickly() const { return false; }
    // The short kind name ("artnet", "usbpro", ...).
    virtual const char* KindName() const { return ""; }

    // Why the last Enumerate or Open found nothing (None after a success).
    DrMXProblem LastProblem() const { return m_problem.load(std::memory_order_relaxed); }

    // The universe of this entry's first place: its position among the
    // configured strings, counting refused ones too, so that a string that
    // is refused or a device that is missing never shifts later ones.
    void SetFirstUniverse(int nUniverse) { m_nFirstUniverse = nUniverse; }
    int FirstUniverse() const { return m_nFirstUniverse; }

    // The device string this backend was configured from (UTF-8), for the operator.
    void SetLabel(std::string label) { m_label = std::move(label); }
    const std::string& Label() const { return m_label; }

protected:
    void SetProblem(DrMXProblem problem) { m_problem.store(problem, std::memory_order_relaxed); }

private:
    std::atomic<DrMXProblem> m_problem{DrMXProblem::None};
    std::string m_label;
    int m_nFirstUniverse = 0;
};
