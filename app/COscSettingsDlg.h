#pragma once
// "OSC設定": whether and where the desk listens for OSC, which hosts may use
// it, and how it stands (clients subscribed, messages refused). Listening
// with no allow-list says plainly that anyone on the network can change the
// stage. OK listens at once and keeps the choice in the settings; a place it
// cannot listen on, or an allow-list it cannot read, is said in the dialog
// and nothing is kept.
#include <QDialog>

class CRemoteHub;
class QCheckBox;
class QLabel;
class QLineEdit;

class COscSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    COscSettingsDlg(CRemoteHub* pHub, QWidget* pParent = nullptr);

    void SetListening(bool bOn, const QString& strWhere);
    void SetAllowText(const QString& strAllow);
    // Whether the warning that anyone may play is shown.
    bool IsOpenWarningShown() const;
    bool Commit();
    QString ErrorText() const;
    void accept() override;

private:
    void UpdateState();
    void UpdateWarning();

    CRemoteHub* m_pHub;
    QCheckBox* m_pOn;
    QLineEdit* m_pWhere;
    QLineEdit* m_pAllow;
    QLabel* m_pOpenWarning;
    QLabel* m_pState;
    QLabel* m_pError;
};
