#pragma once
// "Webリモート": whether and where the desk serves its web remote, the
// address to open and a QR code of a one-time pairing link (a new one once
// it is used or expired), and the paired devices, any of which can be
// revoked at once. Modeless: it stays open while phones pair.
#include <QDialog>
#include <QPointer>

class CWebRemote;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CWebRemoteDlg : public QDialog
{
    Q_OBJECT
public:
    CWebRemoteDlg(CWebRemote* pWeb, QWidget* pParent = nullptr);

    // Starts or stops the web remote as the fields say and keeps it in the
    // settings; false (and the reason shown) when it cannot listen there.
    bool Apply();
    void RevokeSelected();
    QString PairingLink() const { return m_strLink; }
    QTreeWidget* GetDevices() const { return m_pDevices; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void UpdateState();
    void UpdateLink();
    void UpdateDevices();

    QPointer<CWebRemote> m_pWeb;
    QCheckBox* m_pOn;
    QLineEdit* m_pWhere;
    QLineEdit* m_pCert;
    QLineEdit* m_pKey;
    QLabel* m_pError;
    QLabel* m_pAddress;
    QLabel* m_pPlainWarning;
    QLabel* m_pQr;
    QLabel* m_pLink;
    QTreeWidget* m_pDevices;
    QPushButton* m_pRevoke;
    QString m_strLink;
};
