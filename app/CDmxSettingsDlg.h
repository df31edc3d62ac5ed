#pragma once
// "DMX出力設定": the operator edits the list of DMX devices, one device string
// a line. OK checks every line, keeps the list in the settings, hands it to
// the device library and makes the refresh drop and re-enumerate the
// devices, so the change takes effect without a restart.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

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

    // Checks, stores and applies the edited list; false (and the messages
    // shown in the dialog, nothing stored) when a line is not usable.
    bool Commit();

    void accept() override;

private:
    QPlainTextEdit* m_pEdit;
    QLabel* m_pError;
};
