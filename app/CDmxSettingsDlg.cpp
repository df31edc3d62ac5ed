#include "app/CDmxSettingsDlg.h"

#include "drmx/CDrMXConfig.h"
#include "output/DoctorMXList.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CDmxSettingsDlg::CDmxSettingsDlg(QWidget* parent) : CDmxSettingsDlg(CDrMXConfig::Applied(), parent)
{
}

CDmxSettingsDlg::CDmxSettingsDlg(const QStringList& devices, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("DMX出力設定"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("DMX出力機器を1行に1台ずつ、出力する順に書きます。"
                                            "1台目がディマー1〜512を受け持ちます。"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_pEdit);

    auto* forms = new QLabel(QStringLiteral("artnet://HOST[:PORT]/PORTADDRESS\n"
                                            "sacn://[HOST[:PORT]]/UNIVERSE[?priority=N]\n"
                                            "usbpro://auto　usbpro:///dev/ttyUSB0\n"
                                            "ola://UNIVERSE[?input=UNIVERSE]\n"
                                            "loopback://[N]"),
                             this);
    forms->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(forms);

    m_pError = new QLabel(this);
    m_pError->setWordWrap(true);
    m_pError->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_pError->hide();
    layout->addWidget(m_pError);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDmxSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDmxSettingsDlg::reject);
    layout->addWidget(buttons);

    SetDevices(devices);
    resize(520, 360);
}

QStringList CDmxSettingsDlg::Devices() const
{
    QStringList devices;
    for (const QString& line : m_pEdit->toPlainText().split(u'\n')) {
        const QString s = line.trimmed();
        if (!s.isEmpty())
            devices << s;
    }
    return devices;
}

void CDmxSettingsDlg::SetDevices(const QStringList& devices)
{
    m_pEdit->setPlainText(devices.join(u'\n'));
}

QString CDmxSettingsDlg::ErrorText() const
{
    return m_pError->isHidden() ? QString() : m_pError->text();
}

bool CDmxSettingsDlg::Commit()
{
    const QStringList devices = Devices();
    QStringList errors = CDrMXConfig::Check(devices);
    if (devices.isEmpty())
        errors << tr("DMX出力機器を1台以上書いてください。");
    if (!errors.isEmpty()) {
        m_pError->setText(errors.join(u'\n'));
        m_pError->show();
        return false;
    }
    m_pError->hide();
    CDrMXConfig::StoreDevices(devices);
    CDrMXConfig::Apply(devices);
    DmxRequestDrop();
    return true;
}

void CDmxSettingsDlg::accept()
{
    if (Commit())
        QDialog::accept();
}
