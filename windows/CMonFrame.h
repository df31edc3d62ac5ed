#pragma once
// The frame of one input/output monitor. Every Monitor command opens another
// one. Its caption names the device it shows; its menu "機器(&D)" chooses
// among the configured devices.
#include "windows/CToolFrame.h"

class CKalvoCFDoc;
class CMonView;
class QMenu;

class CMonFrame : public CToolFrame
{
    Q_OBJECT
public:
    // Opens a new monitor on the show, shown and running; it belongs to the
    // main window (when given) and closes with it. Null when there is no show.
    static CMonFrame* Open(CKalvoCFDoc* pDoc, QWidget* pMainWindow);
    // How often the caption looks whether its device is still the one configured.
    static constexpr int kNameCheckMs = 1000;

    CMonFrame(CKalvoCFDoc* pDoc, QWidget* pMainWindow);

    CMonView* GetView() const { return m_pView; }
    // Shows the device carrying that universe, and says so in the caption.
    void ChooseUniverse(int nUniverse);
    QMenu* GetDeviceMenu() const { return m_pDeviceMenu; }

private:
    // The menu lists the devices configured now (the list can change).
    void FillDeviceMenu();
    void UpdateName();

    CMonView* m_pView;
    QMenu* m_pDeviceMenu;
};
