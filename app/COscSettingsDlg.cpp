/*
 * Builds the OSC settings dialog and applies it when OK is pressed. The dialog is filled from the
 * hub's live status, or from the saved options when OSC is off or there is no hub. Commit first
 * parses the allow-list and installs it on the hub, then starts or stops listening. If the start
 * fails, the previous allow-list goes back and, if OSC was on, so does the previous place; nothing
 * is saved. UpdateWarning keeps the warning label in step with the check box and the allow text,
 * and the state line follows the hub's statusChanged signal.
 */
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
    m_pAllow = new QLineEdit(this);
    m_pAllow->setPlaceholderText(tr("空欄 = すべてのホスト (例: 192.168.1.20, 192.168.1.0/24)"));
    pForm->addRow(tr("許可するホスト(&H):"), m_pAllow);
    pLayout->addLayout(pForm);
    m_pOpenWarning = new QLabel(tr("許可するホストが空欄です: ネットワーク上の誰でも、このデスクのステージを変更できます。"
                                   "操作に使うタブレットのアドレスかサブネットを入れてください。"),
                                this);
    m_pOpenWarning->setWordWrap(true);
    m_pOpenWarning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    pLayout->addWidget(m_pOpenWarning);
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
    // Unchecking greys out the place field, since the place only matters while listening.
    connect(m_pOn, &QCheckBox::toggled, m_pWhere, &QWidget::setEnabled);
    // The warning depends on both the check box and the allow text, so a change to either
    // re-evaluates it.
    connect(m_pOn, &QCheckBox::toggled, this, &COscSettingsDlg::UpdateWarning);
    connect(m_pAllow, &QLineEdit::textChanged, this, &COscSettingsDlg::UpdateWarning);

    // With no hub, the dialog reads a default-constructed Status and the saved options instead, so
    // it can still open.
    const CRemoteHub::Status status = m_pHub ? m_pHub->GetStatus() : CRemoteHub::Status();
    // While OSC listens, the place shown is the one in use; otherwise it is the place kept in the
    // settings, and an empty one becomes 8000 below.
    const QString strWhere = status.bOscOn ? status.strOscWhere : CRemoteOptions::FromSettings().m_strOsc;
    SetListening(status.bOscOn, strWhere.isEmpty() ? QStringLiteral("8000") : strWhere);
    // With a hub, the allow text comes from the list the listener currently holds, so the dialog
    // shows what is in force; without one, it comes from the saved settings.
    SetAllowText(m_pHub ? m_pHub->Osc().AllowList().ToText() : CRemoteOptions::FromSettings().m_strOscAllow);
    UpdateState();
    // Client and refusal counts change while the dialog is open, so the state label is refreshed
    // on each status change of the hub.
    if (m_pHub)
        connect(m_pHub, &CRemoteHub::statusChanged, this, &COscSettingsDlg::UpdateState);
}

void COscSettingsDlg::SetListening(bool bOn, const QString& strWhere)
{
    m_pOn->setChecked(bOn);
    // This is set directly as well, because setChecked emits toggled only when the checked state
    // actually changes.
    m_pWhere->setEnabled(bOn);
    m_pWhere->setText(strWhere);
}

void COscSettingsDlg::SetAllowText(const QString& strAllow)
{
    m_pAllow->setText(strAllow);
    UpdateWarning();
}

bool COscSettingsDlg::IsOpenWarningShown() const { return !m_pOpenWarning->isHidden(); }

void COscSettingsDlg::UpdateWarning()
{
    // The warning is shown only while listening is checked and the allow text is blank after
    // trimming. For example, checked with "  " shows it, and unchecked with any text hides it.
    m_pOpenWarning->setHidden(!m_pOn->isChecked() || !m_pAllow->text().trimmed().isEmpty());
}

void COscSettingsDlg::UpdateState()
{
    const CRemoteHub::Status s = m_pHub ? m_pHub->GetStatus() : CRemoteHub::Status();
    m_pState->setText(s.bOscOn ? tr("受信中: %1　購読クライアント: %2　無視したメッセージ: %3　制限した全状態の要求: %4")
                                     .arg(s.strOscWhere)
                                     .arg(s.nOscClients)
                                     .arg(s.nOscRefused)
                                     .arg(s.nOscLimited)
                               : tr("受信していません"));
}

// This is empty while the error label is hidden, so a message hidden after a later success is not
// reported.
QString COscSettingsDlg::ErrorText() const { return m_pError->isHidden() ? QString() : m_pError->text(); }

bool COscSettingsDlg::Commit()
{
    CRemoteOptions options;
    QStringList arrBad;
    // Every entry Parse cannot read lands in arrBad. Any one of them stops Commit before the hub
    // is touched, and all are listed one per line.
    const CRemoteAllowList allow = CRemoteAllowList::Parse(m_pAllow->text(), &arrBad);
    if (!arrBad.isEmpty()) {
        m_pError->setText(arrBad.join(QLatin1Char('\n')));
        m_pError->show();
        return false;
    }
    // The parsed list's own text is saved, not the raw field.
    options.m_strOscAllow = allow.ToText();
    // The list holds before the new place listens: never a moment open to everyone.
    const CRemoteAllowList previous = m_pHub ? m_pHub->Osc().AllowList() : CRemoteAllowList();
    if (m_pHub)
        m_pHub->SetOscAllowList(allow);
    if (m_pOn->isChecked()) {
        // Trimmed, so stray spaces around the port or address reach neither StartOsc nor the
        // settings.
        options.m_strOsc = m_pWhere->text().trimmed();
        QString strError;
        // The status before the attempt is taken here; it is needed to listen again at the old
        // place if the new one fails.
        const CRemoteHub::Status before = m_pHub ? m_pHub->GetStatus() : CRemoteHub::Status();
        if (!m_pHub || !m_pHub->StartOsc(options.m_strOsc, &strError)) {
            // The tablets that reached the desk before still do.
            if (m_pHub) {
                m_pHub->SetOscAllowList(previous);
                if (before.bOscOn)
                    m_pHub->StartOsc(before.strOscWhere);
            }
            m_pError->setText(strError);
            m_pError->show();
            // Refreshed so the state line shows whatever the hub reports after the attempt and the
            // restore.
            UpdateState();
            return false;
        }
    } else if (m_pHub) {
        m_pHub->StopOsc();
    }
    // Reached only after success: an earlier error is hidden and the options are written to the
    // settings.
    m_pError->hide();
    options.SaveOsc();
    UpdateState();
    return true;
}

void COscSettingsDlg::accept()
{
    // OK closes the dialog only when Commit succeeds; otherwise the dialog stays open with the
    // error shown.
    if (Commit())
        QDialog::accept();
}
