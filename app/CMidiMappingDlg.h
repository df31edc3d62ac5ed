#pragma once
// "MIDIマッピング": the MIDI device files, and the pairs of hardware and desk
// controls. To pair, the operator presses Learn, clicks a fader knob, a lever
// or a row button on the desk (or picks a control from the list), then moves
// the hardware control; the pair is kept at once. Modeless, so the desk can
// be clicked while it is open.
#include "remote/CRemoteControl.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class CMidiMapping;
class CRemoteHub;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

class CMidiMappingDlg : public QDialog
{
    Q_OBJECT
public:
    // pDesk: the widget whose clicks choose a desk control while learning.
    CMidiMappingDlg(CRemoteHub* pHub, QWidget* pDesk, QWidget* pParent = nullptr);
    ~CMidiMappingDlg() override;

    bool AddDevice(const QString& strPath);
    void RemoveSelectedDevice();
    void RemoveSelectedMapping();
    // Starts (or ends) learning for the control chosen in the list.
    void SetLearning(bool bLearning);
    bool IsLearning() const { return m_bLearning; }
    // Picks the desk control to pair, as a click on the desk does.
    void ChooseTarget(int nComboIndex);

    QTableWidget* MappingTable() const { return m_pTable; }
    QString TargetText() const;

    // The desk control at a point of the desk widget; by default the
    // faders, levers and row buttons the remote inputs know.
    std::function<CRemoteControl(int x, int y)> m_fnControlAt;
    QString StateText() const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void FillMappings();
    void FillDevices();
    void OnLearned(const CMidiMapping& mapping);
    void StartLearn();

    CRemoteHub* m_pHub;
    QPointer<QWidget> m_pDesk;
    QListWidget* m_pDevices;
    QLineEdit* m_pDevicePath;
    QTableWidget* m_pTable;
    QComboBox* m_pTarget;
    QPushButton* m_pLearn;
    QLabel* m_pState;
    bool m_bLearning = false;
};
