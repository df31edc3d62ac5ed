/*
 * Builds a modeless dialog that runs the web remote: a checkbox and listen address, optional PEM
 * certificate and key paths, an Apply button with an error line, the current address and page
 * count, a QR code of a pairing link, and the paired devices with a revoke button. Three refresh
 * methods read the remote and redraw: UpdateState (address and the plain-HTTP warning), UpdateLink
 * (link and QR code) and UpdateDevices (the list). They run once at construction, on the remote's
 * devicesChanged and statusChanged signals, on a one-second timer and after Apply. The remote is
 * held through a QPointer, and each method checks it first, so the dialog still works with no
 * remote.
 */
#include "app/CWebRemoteDlg.h"

#include "web/CWebOptions.h"
#include "web/CWebQrCode.h"
#include "web/CWebRemote.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

CWebRemoteDlg::CWebRemoteDlg(CWebRemote* pWeb, QWidget* pParent) : QDialog(pParent), m_pWeb(pWeb)
{
    setWindowTitle(tr("Webリモート"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pTop = new QHBoxLayout;
    auto* pLeft = new QVBoxLayout;
    m_pOn = new QCheckBox(tr("Webリモートを開く(&W)"), this);
    pLeft->addWidget(m_pOn);
    auto* pForm = new QFormLayout;
    m_pWhere = new QLineEdit(this);
    m_pWhere->setPlaceholderText(tr("8080 または 192.168.1.10:8080"));
    pForm->addRow(tr("ポート(&P):"), m_pWhere);
    m_pCert = new QLineEdit(this);
    m_pCert->setPlaceholderText(tr("空欄 = HTTP (PEM ファイルのパス)"));
    pForm->addRow(tr("証明書(&C):"), m_pCert);
    m_pKey = new QLineEdit(this);
    m_pKey->setPlaceholderText(tr("空欄 = HTTP (PEM ファイルのパス)"));
    pForm->addRow(tr("鍵(&K):"), m_pKey);
    pLeft->addLayout(pForm);
    auto* pApply = new QPushButton(tr("適用(&A)"), this);
    // Not auto-default, so Enter pressed in a field does not trigger Apply through the dialog's
    // default-button handling.
    pApply->setAutoDefault(false);
    connect(pApply, &QPushButton::clicked, this, &CWebRemoteDlg::Apply);
    pLeft->addWidget(pApply, 0, Qt::AlignLeft);
    m_pError = new QLabel(this);
    m_pError->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_pError->setWordWrap(true);
    // Hidden until an Apply fails.
    m_pError->hide();
    pLeft->addWidget(m_pError);
    m_pAddress = new QLabel(this);
    m_pAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pAddress->setWordWrap(true);
    pLeft->addWidget(m_pAddress);
    m_pPlainWarning = new QLabel(tr("HTTP です: 同じネットワークにいる人は、やり取りを見たり、ペアリングのリンクや"
                                    "端末の鍵を盗んで卓を操作したりできます。信頼できるネットワークでだけ使うか、"
                                    "証明書と鍵を指定して HTTPS にしてください。"),
                                 this);
    m_pPlainWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_pPlainWarning->setWordWrap(true);
    pLeft->addWidget(m_pPlainWarning);
    pLeft->addStretch(1);
    pTop->addLayout(pLeft, 1);
    auto* pRight = new QVBoxLayout;
    m_pQr = new QLabel(this);
    m_pQr->setAlignment(Qt::AlignCenter);
    // Reserves the QR code's room so the layout keeps its size when the code replaces the
    // placeholder text.
    m_pQr->setMinimumSize(240, 240);
    pRight->addWidget(m_pQr);
    m_pLink = new QLabel(this);
    m_pLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pLink->setWordWrap(true);
    m_pLink->setAlignment(Qt::AlignCenter);
    m_pLink->setMaximumWidth(320);
    pRight->addWidget(m_pLink);
    pTop->addLayout(pRight);
    pLayout->addLayout(pTop);

    pLayout->addWidget(new QLabel(tr("ペアリングした端末:"), this));
    m_pDevices = new QTreeWidget(this);
    m_pDevices->setHeaderLabels({tr("アドレス"), tr("ブラウザ"), tr("最後の接続")});
    m_pDevices->setRootIsDecorated(false);
    m_pDevices->setMinimumHeight(120);
    m_pDevices->header()->setStretchLastSection(false);
    // Only the browser column (index 1) takes the spare width, because the last column no longer
    // stretches.
    m_pDevices->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Lets the Delete key revoke the selected device; see eventFilter.
    m_pDevices->installEventFilter(this);
    pLayout->addWidget(m_pDevices);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_pRevoke = pButtons->addButton(tr("取り消す(&R)"), QDialogButtonBox::ActionRole);
    m_pRevoke->setToolTip(tr("選んだ端末のペアリングを取り消します。その端末のページはすぐに止まります。"));
    connect(m_pRevoke, &QPushButton::clicked, this, &CWebRemoteDlg::RevokeSelected);
    // Close only rejects. Edits that were never applied are not started and not saved.
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pButtons->button(QDialogButtonBox::Close)->setText(tr("閉じる"));
    pLayout->addWidget(pButtons);

    const CWebOptions saved = CWebOptions::FromSettings();
    m_pOn->setChecked(m_pWeb && m_pWeb->IsRunning());
    // While the remote runs, the field shows the address it actually listens on rather than the
    // saved one, so that the two agree.
    m_pWhere->setText(m_pWeb && m_pWeb->IsRunning() ? m_pWeb->Where() : saved.m_strWhere);
    m_pCert->setText(saved.m_strCert);
    m_pKey->setText(saved.m_strKey);
    if (m_pWeb) {
        connect(m_pWeb, &CWebRemote::devicesChanged, this, [this] {
            // Keeps the selection on the same device across the rebuild; see UpdateDevices.
            UpdateDevices();
            // A link that was just used is spent: show the next one.
            if (m_pWeb && !m_pWeb->IsPairingLinkLive())
                UpdateLink();
        });
        connect(m_pWeb, &CWebRemote::statusChanged, this, &CWebRemoteDlg::UpdateState);
    }
    // Links live five minutes: an expired one gives way to a new one.
    auto* pTimer = new QTimer(this);
    connect(pTimer, &QTimer::timeout, this, [this] {
        if (m_pWeb && m_pWeb->IsRunning() && !m_pWeb->IsPairingLinkLive())
            UpdateLink();
    });
    // Polls once a second. A link that is still live is left alone, so its QR code does not change
    // under a phone that is scanning it.
    pTimer->start(1000);
    UpdateState();
    // Each call asks the remote for a new link.
    UpdateLink();
    UpdateDevices();
    // Puts focus on the list so Delete works at once.
    m_pDevices->setFocus();
}

bool CWebRemoteDlg::Apply()
{
    if (!m_pWeb)
        return false;
    CWebOptions options;
    // An unchecked box means an empty address, which stops the server. For example, unchecking
    // with "8080" in the field stops it and saves an empty address, so the next dialog opens with
    // the field empty.
    options.m_strWhere = m_pOn->isChecked() ? m_pWhere->text().trimmed() : QString();
    options.m_strCert = m_pCert->text().trimmed();
    options.m_strKey = m_pKey->text().trimmed();
    QString strError;
    bool bOk = true;
    // Stopping cannot fail: bOk stays true, so the error is cleared and the options are saved.
    if (options.m_strWhere.isEmpty())
        m_pWeb->Stop();
    else
        bOk = m_pWeb->Start(options.m_strWhere, options.m_strCert, options.m_strKey, &strError);
    // On success strError is still empty, so the label is cleared and hidden.
    m_pError->setText(strError);
    m_pError->setVisible(!bOk);
    // Saved only on success, so an address that could not be used does not replace the last one
    // that worked.
    if (bOk)
        options.Save();
    UpdateState();
    // After a start or restart the old link is replaced. After a stop the QR code area shows its
    // placeholder.
    UpdateLink();
    return bOk;
}

void CWebRemoteDlg::UpdateState()
{
    const bool bOn = m_pWeb && m_pWeb->IsRunning();
    const CWebRemote::Status status = m_pWeb ? m_pWeb->GetStatus() : CWebRemote::Status();
    m_pAddress->setText(bOn ? tr("アドレス: %1\n接続中のページ: %2").arg(status.strUrl).arg(status.nPages)
                            : tr("Webリモートは閉じています"));
    // Matches only the prefix "http:". An "https:" address hides the warning, and so does a
    // stopped remote.
    m_pPlainWarning->setVisible(bOn && status.strUrl.startsWith(QLatin1String("http:")));
}

void CWebRemoteDlg::UpdateLink()
{
    const bool bOn = m_pWeb && m_pWeb->IsRunning();
    // Replaces the current link on every call. The link stays empty while the remote is off, or
    // when the remote returns none.
    m_strLink = bOn ? m_pWeb->NewPairingLink() : QString();
    if (m_strLink.isEmpty()) {
        m_pQr->setPixmap(QPixmap());
        m_pQr->setText(tr("(Webリモートを開くと、ここにペアリング用の QR コードが出ます)"));
        m_pLink->clear();
        return;
    }
    m_pQr->setPixmap(QPixmap::fromImage(CWebQrCode::Make(m_strLink, 5)));
    m_pLink->setText(tr("ペアリング用のリンク (5分間、1回だけ使えます):\n%1").arg(m_strLink));
}

void CWebRemoteDlg::UpdateDevices()
{
    // The selected device's digest, read before clear() so the same device can be selected again
    // afterwards.
    const QByteArray current = m_pDevices->currentItem() ? m_pDevices->currentItem()->data(0, Qt::UserRole).toByteArray()
                                                         : QByteArray();
    m_pDevices->clear();
    if (!m_pWeb)
        return;
    for (const CWebPairing::CDevice& device : m_pWeb->Devices()) {
        auto* pItem = new QTreeWidgetItem(m_pDevices, {device.m_strAddress, device.m_strBrowser,
                                                       device.m_lastSeen.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        // The digest identifies the device for revoking and reselecting. Address and browser text
        // may repeat between devices.
        pItem->setData(0, Qt::UserRole, device.m_digest);
        pItem->setToolTip(1, device.m_strBrowser);
        if (device.m_digest == current)
            m_pDevices->setCurrentItem(pItem);
    }
    // When the remembered device is gone, the first row is selected, so Revoke always has a target
    // while the list is not empty.
    if (!m_pDevices->currentItem() && m_pDevices->topLevelItemCount() > 0)
        m_pDevices->setCurrentItem(m_pDevices->topLevelItem(0));
    m_pRevoke->setEnabled(m_pDevices->topLevelItemCount() > 0);
}

void CWebRemoteDlg::RevokeSelected()
{
    if (!m_pWeb || !m_pDevices->currentItem())
        return;
    // Nothing here rebuilds the list. That is left to the devicesChanged handler connected in the
    // constructor.
    m_pWeb->Revoke(m_pDevices->currentItem()->data(0, Qt::UserRole).toByteArray());
}

bool CWebRemoteDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Only Delete on the device list is consumed. Every other key and object goes on to QDialog.
    if (pWatched == m_pDevices && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Delete) {
        RevokeSelected();
        return true;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}
