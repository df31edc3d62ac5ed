#pragma once
// "DMX出力設定": the operator edits the list of DMX devices, one device string
// a line. OK checks every line, keeps the list in the settings, hands it to
// the device library and makes the refresh drop and re-enumerate the
// devices, so the change takes effect without a restart. Below the list,
// the devices found to pick from (Art-Net nodes that answered, serial ports
// that look like widgets, the universes of a running olad): a double-click
// or "追加" adds one as a line. They are looked for on a thread of their own.
#include <QDialog>
#include <QStringList>

#include <atomic>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CDmxSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    // Starts from the list in effect (the one last applied).
    explicit CDmxSettingsDlg(QWidget* parent = nullptr);
    CDmxSettingsDlg(const QStringList& devices, QWidget* parent);

    QStringList Devices() const;  // the edited lines, blank ones left out
    void SetDevices(const QStringList& devices);
    QString ErrorText() const;
    // The lines the network cannot carry as it stands (an sACN stream by
    // multicast where there is no route for multicast); empty when none.
    QString NoteText() const;

    // Checks, stores and applies the edited list; false (and the messages
    // shown in the dialog, nothing stored) when a line is not usable.
    bool Commit();

    void accept() override;

    // The devices found, as device strings, once the search has ended.
    QStringList Candidates() const;
    bool IsSearching() const { return m_bSearching; }
    // Looks for devices again (the dialog does so when it opens).
    void Search();
    // Adds the found device of that row as a line (not twice).
    void AddCandidate(int nRow);

    ~CDmxSettingsDlg() override;

private:
    void UpdateNote();

    QPlainTextEdit* m_pEdit;
    QLabel* m_pNote;
    QLabel* m_pError;
    QListWidget* m_pFound;
    QPushButton* m_pSearch;
    bool m_bSearching = false;
    // Cleared when the dialog goes, so that a search ending later drops its result.
    std::shared_ptr<std::atomic<bool>> m_pAlive = std::make_shared<std::atomic<bool>>(true);
};
