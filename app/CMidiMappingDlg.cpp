/*
 * Dialog for MIDI devices and their mappings to desk controls. It lists the devices, each with a
 * check for sending feedback, a table of learned mappings, and a learn row with the target choice.
 * Checking Learn asks the hub to learn the chosen target. The hub's learned signal ends learning
 * and refreshes the table. While learning, an event filter on the desk turns a click into a target
 * choice, and any change of target restarts learning for the new one. Adding or removing a device
 * saves the whole device list through CRemoteOptions. With no hub, the methods that need it return
 * early and do nothing.
 */
#include "app/CMidiMappingDlg.h"

#include "remote/CRemoteHub.h"
#include "remote/CRemoteOptions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

CMidiMappingDlg::CMidiMappingDlg(CRemoteHub* pHub, QWidget* pDesk, QWidget* pParent)
    : QDialog(pParent), m_pHub(pHub), m_pDesk(pDesk)
{
    setWindowTitle(tr("MIDIマッピング"));
    auto* pLayout = new QVBoxLayout(this);

    auto* pDeviceBox = new QGroupBox(tr("MIDI機器"), this);
    auto* pDeviceLayout = new QVBoxLayout(pDeviceBox);
    m_pDevices = new QListWidget(pDeviceBox);
    m_pDevices->setMaximumHeight(90);
    m_pDevices->setToolTip(tr("チェックした機器には、デスクの変化を送ります (モーターフェーダー、ボタンのランプ)。"
                              "送ったものを送り返す機器や MIDI スルーのループでは、チェックを外してください。"));
    pDeviceLayout->addWidget(new QLabel(tr("チェック = フィードバックを送る"), pDeviceBox));
    pDeviceLayout->addWidget(m_pDevices);
    // Fires on a check change. FillDevices blocks this signal, so refilling the list does not send
    // every device's setting back to the hub.
    connect(m_pDevices, &QListWidget::itemChanged, this, [this](QListWidgetItem* pItem) {
        if (m_pHub)
            m_pHub->SetMidiFeedback(pItem->data(Qt::UserRole).toString(), pItem->checkState() == Qt::Checked);
    });
    auto* pAddRow = new QHBoxLayout;
    m_pDevicePath = new QLineEdit(pDeviceBox);
    m_pDevicePath->setPlaceholderText(QStringLiteral("/dev/snd/midiC1D0"));
    auto* pAdd = new QPushButton(tr("追加(&A)"), pDeviceBox);
    auto* pRemoveDevice = new QPushButton(tr("削除"), pDeviceBox);
    pAddRow->addWidget(m_pDevicePath, 1);
    pAddRow->addWidget(pAdd);
    pAddRow->addWidget(pRemoveDevice);
    pDeviceLayout->addLayout(pAddRow);
    pLayout->addWidget(pDeviceBox);
    // The path is trimmed; an empty one is ignored by AddDevice.
    connect(pAdd, &QPushButton::clicked, this, [this] { AddDevice(m_pDevicePath->text().trimmed()); });
    connect(pRemoveDevice, &QPushButton::clicked, this, &CMidiMappingDlg::RemoveSelectedDevice);

    m_pTable = new QTableWidget(0, 2, this);
    m_pTable->setHorizontalHeaderLabels({tr("機器のコントロール"), tr("デスクのコントロール")});
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Read-only rows with whole-row selection, so currentRow picks the mapping to remove.
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pLayout->addWidget(m_pTable, 1);

    auto* pLearnRow = new QHBoxLayout;
    m_pTarget = new QComboBox(this);
    // The target list holds every fader (row by row, channel by channel), then levers 0 and 1,
    // then the row buttons of both sides from row 0 to kRows, then LINK, MASTER, BLACKOUT and GO.
    // Each item's data is the control's text, which eventFilter looks up with findData.
    for (int r = 1; r <= CRemoteControl::kRows; ++r)
        for (int c = 1; c <= CRemoteControl::kChannels; ++c)
            m_pTarget->addItem(CRemoteControl::Fader(r, c).DisplayName(), CRemoteControl::Fader(r, c).ToText());
    QList<CRemoteControl> others = {CRemoteControl::Lever(0), CRemoteControl::Lever(1)};
    for (int n = 0; n <= 1; ++n)
        for (int r = 0; r <= CRemoteControl::kRows; ++r)
            others.append(CRemoteControl::RowButton(n, r));
    for (auto kind : {CRemoteControl::LINK, CRemoteControl::MASTER, CRemoteControl::BLACKOUT, CRemoteControl::GO})
        others.append(CRemoteControl::Of(kind));
    for (const CRemoteControl& control : others)
        m_pTarget->addItem(control.DisplayName(), control.ToText());
    m_pLearn = new QPushButton(tr("学習(&L)"), this);
    m_pLearn->setCheckable(true);
    auto* pRemove = new QPushButton(tr("ペアを削除(&D)"), this);
    pLearnRow->addWidget(m_pTarget, 1);
    pLearnRow->addWidget(m_pLearn);
    pLearnRow->addWidget(pRemove);
    pLayout->addLayout(pLearnRow);
    connect(m_pLearn, &QPushButton::toggled, this, &CMidiMappingDlg::SetLearning);
    connect(pRemove, &QPushButton::clicked, this, &CMidiMappingDlg::RemoveSelectedMapping);
    // A desk click during learning changes the index through ChooseTarget and lands here, which
    // restarts learning for the new target.
    connect(m_pTarget, &QComboBox::currentIndexChanged, this, [this] {
        if (m_bLearning)
            StartLearn();
    });

    m_pState = new QLabel(this);
    m_pState->setWordWrap(true);
    pLayout->addWidget(m_pState);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);

    if (m_pHub) {
        connect(m_pHub, &CRemoteHub::learned, this, &CMidiMappingDlg::OnLearned);
        // A device that comes or goes shows at once.
        connect(m_pHub, &CRemoteHub::statusChanged, this, &CMidiMappingDlg::FillDevices);
    }
    // The lookup is held as a function member; with no hub it returns an invalid control, which
    // eventFilter ignores.
    m_fnControlAt = [this](int x, int y) { return m_pHub ? m_pHub->ControlAt(x, y) : CRemoteControl(); };
    // The filter lets clicks on the desk be seen while learning.
    if (m_pDesk)
        m_pDesk->installEventFilter(this);
    FillDevices();
    FillMappings();
    m_pState->setText(tr("「学習」を押し、デスクのつまみかボタンをクリックしてから、機器のコントロールを動かしてください。"));
    resize(560, 480);
}

CMidiMappingDlg::~CMidiMappingDlg()
{
    // A pending learn is cancelled, so the hub does not keep waiting once the dialog is gone.
    if (m_bLearning && m_pHub)
        m_pHub->CancelLearn();
}

void CMidiMappingDlg::closeEvent(QCloseEvent* pEvent)
{
    // Unchecks Learn and cancels any learn before the dialog closes.
    SetLearning(false);
    QDialog::closeEvent(pEvent);
}

void CMidiMappingDlg::FillDevices()
{
    const QSignalBlocker blocker(m_pDevices);
    m_pDevices->clear();
    if (!m_pHub)
        return;
    for (const QString& strPath : m_pHub->MidiDevices()) {
        // Devices that are not open carry the "(未接続)" suffix. The plain path is stored under
        // UserRole, so removal and feedback use it, not the shown text.
        auto* pItem = new QListWidgetItem(m_pHub->IsMidiDeviceOpen(strPath) ? strPath
                                                                            : tr("%1 (未接続)").arg(strPath),
                                          m_pDevices);
        pItem->setData(Qt::UserRole, strPath);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        pItem->setCheckState(m_pHub->MidiFeedback(strPath) ? Qt::Checked : Qt::Unchecked);
    }
}

void CMidiMappingDlg::FillMappings()
{
    m_pTable->setRowCount(0);
    if (!m_pHub)
        return;
    const QList<CMidiMapping>& list = m_pHub->Router().Mappings();
    // Row i shows mapping i. The table is refilled after every change, so RemoveMapping(nRow)
    // removes the mapping shown on that row.
    m_pTable->setRowCount(static_cast<int>(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        m_pTable->setItem(i, 0, new QTableWidgetItem(list.at(i).SourceText()));
        m_pTable->setItem(i, 1, new QTableWidgetItem(list.at(i).m_target.DisplayName()));
    }
}

bool CMidiMappingDlg::AddDevice(const QString& strPath)
{
    if (!m_pHub || strPath.isEmpty())
        return false;
    QString strError;
    // Returns whether the device opened, with the reason in strError.
    const bool bOpen = m_pHub->AddMidiDevice(strPath, &strError);
    // Kept even when it cannot be opened now: a box plugged in later is found.
    CRemoteOptions options;
    // The hub's whole list is saved, not only the new path.
    options.m_arrMidi = m_pHub->MidiDevices();
    options.SaveMidi();
    FillDevices();
    m_pState->setText(bOpen ? tr("%1 を開きました。").arg(strPath)
                            : strError + QLatin1Char('\n') + tr("接続されしだい使います。"));
    return bOpen;
}

void CMidiMappingDlg::RemoveSelectedDevice()
{
    QListWidgetItem* pItem = m_pDevices->currentItem();
    if (!m_pHub || !pItem)
        return;
    // Removes the device by the stored path, not by the shown text, which may carry the suffix.
    m_pHub->RemoveMidiDevice(pItem->data(Qt::UserRole).toString());
    CRemoteOptions options;
    options.m_arrMidi = m_pHub->MidiDevices();
    options.SaveMidi();
    FillDevices();
}

void CMidiMappingDlg::RemoveSelectedMapping()
{
    const int nRow = m_pTable->currentRow();
    if (!m_pHub || nRow < 0)
        return;
    m_pHub->RemoveMapping(nRow);
    FillMappings();
}

void CMidiMappingDlg::StartLearn()
{
    // The target is rebuilt from the combo item's data text.
    const CRemoteControl target = CRemoteControl::FromText(m_pTarget->currentData().toString());
    m_pHub->StartLearn(target);
    m_pState->setText(tr("%1: 機器のコントロールを動かしてください。").arg(target.DisplayName()));
}

void CMidiMappingDlg::SetLearning(bool bLearning)
{
    // With no hub, the button stays as the user toggled it and nothing is learned.
    if (!m_pHub)
        return;
    m_bLearning = bLearning;
    if (m_pLearn->isChecked() != bLearning)
        m_pLearn->setChecked(bLearning);  // comes back here once, with the same value
    if (bLearning) {
        StartLearn();
    } else {
        m_pHub->CancelLearn();
    }
}

void CMidiMappingDlg::ChooseTarget(int nComboIndex)
{
    // Choosing the index already shown emits no change, so learning simply goes on with the same
    // target.
    m_pTarget->setCurrentIndex(nComboIndex);
}

QString CMidiMappingDlg::TargetText() const { return m_pTarget->currentData().toString(); }

QString CMidiMappingDlg::StateText() const { return m_pState->text(); }

void CMidiMappingDlg::OnLearned(const CMidiMapping& mapping)
{
    m_bLearning = false;
    // Only one mapping is learned per press: unchecking the button also goes through SetLearning.
    m_pLearn->setChecked(false);
    FillMappings();
    m_pState->setText(tr("%1 ← %2 を保存しました。").arg(mapping.m_target.DisplayName(), mapping.SourceText()));
}

bool CMidiMappingDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // While learning, a click on the desk chooses the control and moves nothing.
    if (m_bLearning && pWatched == m_pDesk && pEvent->type() == QEvent::MouseButtonPress && m_pHub) {
        // The position is in the desk widget's coordinates, which is what the lookup receives.
        const QPoint pt = static_cast<QMouseEvent*>(pEvent)->position().toPoint();
        const CRemoteControl control = m_fnControlAt ? m_fnControlAt(pt.x(), pt.y()) : CRemoteControl();
        if (control.IsValid()) {
            const int nIndex = m_pTarget->findData(control.ToText());
            if (nIndex >= 0)
                ChooseTarget(nIndex);
            return true;
        }
    }
    return QDialog::eventFilter(pWatched, pEvent);
}
