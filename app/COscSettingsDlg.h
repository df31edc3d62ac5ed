#pragma once
// "OSC設定": whether and where the desk listens for OSC, and how it stands
// (clients subscribed, messages refused). OK listens at once and keeps the
// choice in the settings; a place it cannot listen on is said in the dialog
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
    bool Commit();
    QString ErrorText() const;
    void accept() override;

private:
    void UpdateState();

    CRemoteHub* m_pHub;
    QCheckBox* m_pOn;
    QLineEdit* m_pWhere;
    QLabel* m_pState;
    QLabel* m_pError;
};
