/*
 * The DMX device dialog. The edit holds one device string per line and rechecks sACN multicast
 * lines on every change. A worker thread fills the found list, handing results back through the
 * main event loop. Each found row's device string is kept as item data, and placeholder rows carry
 * none. OK goes through Commit, which closes the dialog only when the list checks out, and then
 * stores, applies and asks for a device drop.
 */
#include "app/CDmxSettingsDlg.h"

#include "drmx/CDrMXCandidates.h"
#include "drmx/CDrMXConfig.h"
#include "output/CDmxPlace.h"
#include "output/DoctorMXList.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

// Delegates with the list last applied, so the dialog opens on what is in effect.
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

    auto* foundLabel = new QLabel(tr("見つかった機器（ダブルクリックで追加）"), this);
    layout->addWidget(foundLabel);
    m_pFound = new QListWidget(this);
    m_pFound->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pFound->setMaximumHeight(110);
    layout->addWidget(m_pFound);
    // A double-click adds the clicked row; "追加" below adds the current row, which is -1 when none
    // is selected.
    connect(m_pFound, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* pItem) { AddCandidate(m_pFound->row(pItem)); });
    auto* foundButtons = new QHBoxLayout;
    auto* add = new QPushButton(tr("追加"), this);
    connect(add, &QPushButton::clicked, this, [this] { AddCandidate(m_pFound->currentRow()); });
    m_pSearch = new QPushButton(tr("再検索"), this);
    connect(m_pSearch, &QPushButton::clicked, this, &CDmxSettingsDlg::Search);
    foundButtons->addWidget(add);
    foundButtons->addWidget(m_pSearch);
    foundButtons->addStretch();
    layout->addLayout(foundButtons);

    // What the network cannot carry as it stands, said while the list is edited.
    m_pNote = new QLabel(this);
    m_pNote->setWordWrap(true);
    m_pNote->hide();
    layout->addWidget(m_pNote);
    // Runs on each edit, so the multicast note follows the text as it is typed.
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, &CDmxSettingsDlg::UpdateNote);

    m_pError = new QLabel(this);
    m_pError->setWordWrap(true);
    m_pError->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_pError->hide();
    layout->addWidget(m_pError);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDmxSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDmxSettingsDlg::reject);
    layout->addWidget(buttons);

    // setPlainText emits textChanged, so the note is computed for the starting list; the search
    // starts only after every widget exists.
    SetDevices(devices);
    resize(560, 500);
    Search();
}

CDmxSettingsDlg::~CDmxSettingsDlg()
{
    // The flag lives in a shared_ptr that the search also holds, so a result arriving after the
    // dialog is gone reads false and is dropped.
    m_pAlive->store(false);
}

void CDmxSettingsDlg::Search()
{
    // Only one search at a time; the button is also disabled until the result is delivered.
    if (m_bSearching)
        return;
    m_bSearching = true;
    m_pSearch->setEnabled(false);
    m_pFound->clear();
    m_pFound->addItem(tr("探しています…"));
    // The placeholder has no flags and no UserRole data, so it cannot be selected and Candidates
    // and AddCandidate skip it.
    m_pFound->item(0)->setFlags(Qt::NoItemFlags);
    // olad may take a while to answer (or not at all): never on this thread.
    std::thread([this, pAlive = m_pAlive] {
        const auto found = CDrMXCandidates::Find();
        // Queued on qApp rather than on the dialog, so the lambda can still run after the dialog
        // is deleted; the alive flag is the check that stops it.
        QMetaObject::invokeMethod(
            qApp,
            [this, pAlive, found] {
                if (!pAlive->load())
                    return;
                m_pFound->clear();
                for (const auto& c : found) {
                    const QString strDevice = QString::fromStdString(c.strDevice);
                    auto* pItem = new QListWidgetItem(
                        c.strWhat.empty() ? strDevice
                                          : strDevice + QStringLiteral("    ") + QString::fromStdString(c.strWhat));
                    // The display text may add a description after the device, but only the bare
                    // device string is stored for adding.
                    pItem->setData(Qt::UserRole, strDevice);
                    m_pFound->addItem(pItem);
                }
                if (found.empty()) {
                    m_pFound->addItem(tr("見つかりません（Art-Net ノードは、設定した機器がポーリングして応答したものだけが出ます）"));
                    m_pFound->item(0)->setFlags(Qt::NoItemFlags);
                }
                m_bSearching = false;
                m_pSearch->setEnabled(true);
            },
            Qt::QueuedConnection);
    }).detach();
}

QStringList CDmxSettingsDlg::Candidates() const
{
    QStringList list;
    for (int i = 0; i < m_pFound->count(); ++i) {
        const QString strDevice = m_pFound->item(i)->data(Qt::UserRole).toString();
        if (!strDevice.isEmpty())
            list << strDevice;
    }
    return list;
}

void CDmxSettingsDlg::AddCandidate(int nRow)
{
    // Out-of-range rows, including -1 from currentRow, give no item and nothing is added.
    QListWidgetItem* pItem = nRow >= 0 && nRow < m_pFound->count() ? m_pFound->item(nRow) : nullptr;
    const QString strDevice = pItem ? pItem->data(Qt::UserRole).toString() : QString();
    // A device already present as a line is not added twice.
    if (strDevice.isEmpty() || Devices().contains(strDevice))
        return;
    QStringList devices = Devices();
    devices << strDevice;
    // The whole text is rewritten from Devices(), so blank lines go and the lines come back
    // trimmed.
    SetDevices(devices);
}

QStringList CDmxSettingsDlg::Devices() const
{
    QStringList devices;
    // Lines are trimmed, and empty ones are not devices.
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
    // A hidden label reads as no error, even if old text remains in it.
    return m_pError->isHidden() ? QString() : m_pError->text();
}

QString CDmxSettingsDlg::NoteText() const
{
    return m_pNote->isHidden() ? QString() : m_pNote->text();
}

void CDmxSettingsDlg::UpdateNote()
{
    // Only multicast streams are asked: a host's name might wait for a name server.
    QStringList notes;
    for (const QString& strDevice : Devices()) {
        CDrMXConfig::Device device;
        QString strError;
        // Only lines that parse as sACN with an empty host are probed; unparsable lines are left
        // for Commit to report.
        if (!CDrMXConfig::Parse(strDevice, device, strError) || device.kind != CDrMXConfig::Kind::Sacn
            || !device.host.empty())
            continue;
        const auto pBackend = CDrMXConfig::CreateBackend(device, 0);
        // A stream is noted only when enumeration finds nothing and the backend names a missing
        // multicast route as the reason.
        if (pBackend->Enumerate().empty() && pBackend->LastProblem() == DrMXProblem::NoMulticastRoute)
            notes << strDevice + QStringLiteral(": ") + CDmxPlace::ProblemText(DrMXProblem::NoMulticastRoute);
    }
    m_pNote->setText(notes.join(u'\n'));
    m_pNote->setVisible(!notes.isEmpty());
}

bool CDmxSettingsDlg::Commit()
{
    const QStringList devices = Devices();
    // The per-line faults come first, then the empty-list fault; any fault keeps the settings
    // untouched.
    QStringList errors = CDrMXConfig::Check(devices);
    if (devices.isEmpty())
        errors << tr("DMX出力機器を1台以上書いてください。");
    if (!errors.isEmpty()) {
        m_pError->setText(errors.join(u'\n'));
        m_pError->show();
        return false;
    }
    m_pError->hide();
    // Stored first, then applied, then the drop is requested so the refresh reopens the devices
    // from the new list.
    CDrMXConfig::StoreDevices(devices);
    CDrMXConfig::Apply(devices);
    DmxRequestDrop();
    return true;
}

void CDmxSettingsDlg::accept()
{
    // On failure the dialog stays open with the errors shown.
    if (Commit())
        QDialog::accept();
}
