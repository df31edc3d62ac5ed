#include "app/COscSettingsDlg.h"

#include "remote/CRemoteHub.h"
#include "remote/CRemoteOptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

COscSettingsDlg::COscSettingsDlg(CRemoteHub* pHub, QWidget* pParent) : QDialog(pParent), m_pHub(pHub)
{
    setWindowTitle(tr("OSC設定"));
    auto* pLayout = new QVBoxLayout(this);
    m_pOn = new QCheckBox(tr("OSC を受信する(&R)"), this);
    pLayout->addWidget(m_pOn);
    auto* pForm = new QFormLayout;
    m_pWhere = new QLineEdit(this);
    m_pWhere->setPlaceholderText(tr("8000 または 192.168.1.10:8000"));
    pForm->addRow(tr("ポート(&P):"), m_pWhere);
    pLayout->addLayout(pForm);
    auto* pHelp = new QLabel(tr("ポート番号だけなら、すべてのネットワークから受信します。"
                                "タブレットは /kalvo/subscribe を送ると、デスクの変化を受け取ります。"),
                             this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);
    m_pState = new QLabel(this);
    pLayout->addWidget(m_pState);
    m_pError = new QLabel(this);
    m_pError->setWordWrap(true);
    m_pError->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_pError->hide();
    pLayout->addWidget(m_pError);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &COscSettingsDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &COscSettingsDlg::reject);
    pLayout->addWidget(pButtons);
    connect(m_pOn, &QCheckBox::toggled, m_pWhere, &QWidget::setEnabled);

    const CRemoteHub::Status status = m_pHub ? m_pHub->GetStatus() : CRemoteHub::Status();
    const QString strWhere = status.bOscOn ? status.strOscWhere : CRemoteOptions::FromSettings().m_strOsc;
    SetListening(status.bOscOn, strWhere.isEmpty() ? QStringLiteral("8000") : strWhere);
    UpdateState();
    if (m_pHub)
        connect(m_pHub, &CRemoteHub::statusChanged, this, &COscSettingsDlg::UpdateState);
}

void COscSettingsDlg::SetListening(bool bOn, const QString& strWhere)
{
    m_pOn->setChecked(bOn);
    m_pWhere->setEnabled(bOn);
    m_pWhere->setText(strWhere);
}

void COscSettingsDlg::UpdateState()
{
    const CRemoteHub::Status s = m_pHub ? m_pHub->GetStatus() : CRemoteHub::Status();
    m_pState->setText(s.bOscOn ? tr("受信中: %1　購読クライアント: %2　無視したメッセージ: %3")
                                     .arg(s.strOscWhere)
                                     .arg(s.nOscClients)
                                     .arg(s.nOscRefused)
                               : tr("受信していません"));
}

QString COscSettingsDlg::ErrorText() const { return m_pError->isHidden() ? QString() : m_pError->text(); }

bool COscSettingsDlg::Commit()
{
    CRemoteOptions options;
    if (m_pOn->isChecked()) {
        options.m_strOsc = m_pWhere->text().trimmed();
        QString strError;
        const CRemoteHub::Status before = m_pHub ? m_pHub->GetStatus() : CRemoteHub::Status();
        if (!m_pHub || !m_pHub->StartOsc(options.m_strOsc, &strError)) {
            // The tablets that reached the desk before still do.
            if (m_pHub && before.bOscOn)
                m_pHub->StartOsc(before.strOscWhere);
            m_pError->setText(strError);
            m_pError->show();
            UpdateState();
            return false;
        }
    } else if (m_pHub) {
        m_pHub->StopOsc();
    }
    m_pError->hide();
    options.SaveOsc();
    UpdateState();
    return true;
}

void COscSettingsDlg::accept()
{
    if (Commit())
        QDialog::accept();
}
