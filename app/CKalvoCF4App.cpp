/*
 * The application object, which owns the show document, the main frame, the recent-file list, the
 * remote hub and the web remote. InitInstance must run first. It loads the recent files and builds
 * the document, frame and view. It then restores the journal's stage, opens the named show or
 * starts a new one, attaches the journal, starts the remote inputs and shows the frame. Menu ids
 * arrive through OnCommand, which routes them to the file, help and tools handlers or to the view.
 * Every question to the user and every report goes through replaceable function members.
 */
#include "app/CKalvoCF4App.h"

#include "app/CAboutDlg.h"
#include "app/CDeskApplication.h"
#include "app/CDmxSettingsDlg.h"
#include "app/CKalvoCFView.h"
#include "app/CMainFrame.h"
#include "app/CMidiMappingDlg.h"
#include "app/COscSettingsDlg.h"
#include "app/CQuickHelpDlg.h"
#include "app/CWebRemoteDlg.h"
#include "app/CStageJournal.h"
#include "app/CStatusLine.h"
#include "app/CXdgFileType.h"
#include "control/CStageSnapshot.h"
#include "remote/CRemoteHub.h"
#include "show/CKalvoCFDoc.h"
#include "show/CShowSaveFile.h"
#include "web/CWebRemote.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <cstdio>

namespace {

// The group holding keys File1 to FileN, in order, most recent first.
const char* const kRecentGroup = "Recent File List";

// Each call builds a fresh QSettings on the same organization and application, so every read and
// write uses one store.
QSettings appSettings() { return QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")); }

}  // namespace

CKalvoCF4App::CKalvoCF4App()
{
    // The filter is read once and captured into both file-name lambdas.
    const QString strFilter = CKalvoCFDocTemplate::GetDocString(CKalvoCFDocTemplate::filterName);
    m_fnGetOpenFileName = [this, strFilter] {
        return QFileDialog::getOpenFileName(m_pFrame, tr("開く"), QString(), strFilter);
    };
    m_fnGetSaveFileName = [this, strFilter](const QString& strSuggested) {
        return QFileDialog::getSaveFileName(m_pFrame, tr("名前を付けて保存"), strSuggested, strFilter);
    };
    // The box's answer is mapped to QDialogButtonBox values, so SaveModified depends only on the
    // three outcomes; any other result, such as closing the box, counts as Cancel.
    m_fnAskSave = [this](const QString& strQuestion) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kalvo CF"), strQuestion,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_pFrame);
        box.button(QMessageBox::Yes)->setText(tr("はい(&Y)"));
        box.button(QMessageBox::No)->setText(tr("いいえ(&N)"));
        box.button(QMessageBox::Cancel)->setText(tr("キャンセル"));
        switch (box.exec()) {
        case QMessageBox::Yes: return QDialogButtonBox::Yes;
        case QMessageBox::No: return QDialogButtonBox::No;
        default: return QDialogButtonBox::Cancel;
        }
    };
    // On stderr too; no box where no one could see or close it.
    m_fnReport = [this](const QString& strMessage) { CDeskApplication::ReportFailure(m_pFrame, strMessage); };
    // Modal; the dialog's result is ignored by every caller here.
    m_fnRunDialog = [](QDialog& dlg) { dlg.exec(); };
}

CKalvoCF4App::~CKalvoCF4App()
{
    // The journal lets go of the desk before the desk goes.
    if (m_pJournal)
        m_pJournal->Detach();
    // The frame takes the view and with it the desk and the output; the show
    // outlives them.
    delete m_pFrame.data();
}

CMainFrame* CKalvoCF4App::GetMainFrame() const { return m_pFrame; }

CKalvoCFView* CKalvoCF4App::GetView() const { return m_pFrame ? m_pFrame->GetView() : nullptr; }

bool CKalvoCF4App::InitInstance(const QStringList& arrArgs)
{
    // Loaded before the frame exists, so the frame gets the list right after it is built.
    LoadRecentFiles();
    // A per-user show file type left by a build tree that is gone, or that
    // would shadow an installed one, goes (silent when it cannot be done).
    CXdgFileType::Tidy();

    m_pDoc = std::make_unique<CKalvoCFDoc>();
    m_pFrame = new CMainFrame(this);
    m_pFrame->SetView(new CKalvoCFView(m_pDoc.get()));
    // The caption follows every title change of the document.
    connect(m_pDoc.get(), &CKalvoCFDoc::titleChanged, m_pFrame, &CMainFrame::UpdateCaption);
    m_pFrame->UpdateRecentFiles(m_arrRecent);

    // A show named on the command line is read before the window is shown
    // and before the refresh starts; one that cannot be read ends the program.
    // After a crash the journal's stage comes back instead, before any
    // device opens: the first frame out is the stage as it was.
    const QString strShow = arrArgs.isEmpty() ? QString() : arrArgs.first();
    // The journal's own message is shown before the restore, whatever the restore finds.
    if (m_pJournal && !m_pJournal->GetMessage().isEmpty() && m_pFrame->GetStatusLine())
        m_pFrame->GetStatusLine()->SetNotice(tr("ステージの記録について"), m_pJournal->GetMessage());
    // Returns false when there is no journal, no recovery or no view; only then is the named show
    // or a new one loaded.
    if (RestoreStage(strShow)) {
        // The stage is back as it was; nothing else is loaded over it.
    } else if (!strShow.isEmpty()) {
        QString strError;
        // An unreadable show deletes the frame before any window is shown and returns false to the
        // caller.
        if (!m_pDoc->OnOpenDocument(strShow, strError)) {
            m_fnReport(strError);
            delete m_pFrame.data();
            return false;
        }
        AddToRecentFileList(m_pDoc->GetPathName());
    } else {
        m_pDoc->OnNewDocument();
    }
    m_pFrame->UpdateCaption(m_pDoc->GetTitle());
    // The journal is attached only after the show or recovered stage is in place and the view has
    // had its initial update.
    InitialUpdate();
    if (m_pJournal && GetView()) {
        m_pJournal->Attach(GetView()->GetControl(), m_pDoc.get());
        // A QPointer, so a failure reported after the frame is gone still reaches stderr and
        // touches no window.
        QPointer<CMainFrame> pFrame = m_pFrame;
        connect(m_pJournal, &CStageJournal::writeFailed, this, [pFrame](const QString& strReason) {
            // An empty reason means recording has resumed: the visible notice is cleared while the
            // tooltip keeps the text.
            const QString strText =
                strReason.isEmpty() ? tr("ステージを再び記録しています。")
                                    : tr("ステージを記録できません（%1）。クラッシュするとこの後の変更は戻りません。").arg(strReason);
            std::fprintf(stderr, "kalvo-cf: %s\n", strText.toLocal8Bit().constData());
            if (pFrame && pFrame->GetStatusLine())
                pFrame->GetStatusLine()->SetNotice(strReason.isEmpty() ? QString() : strText, strText);
        });
    }
    // Remote inputs start after the stage is loaded and before the window is shown.
    StartRemote();
    m_pFrame->show();
    m_pFrame->activateWindow();
    return true;
}

bool CKalvoCF4App::RestoreStage(const QString& strShowAsked)
{
    if (!m_pJournal || !m_pJournal->GetRecovery() || !GetView() || !GetView()->GetControl())
        return false;
    const CStageState& state = *m_pJournal->GetRecovery();
    CStageSnapshot::Restore(state, *GetView()->GetControl(), *m_pDoc);
    // m_nChangedMs is milliseconds since the epoch; a change made today shows as "HH:mm:ss", an
    // older one with its date in front.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(state.m_nChangedMs);
    const QString strWhen = when.toString(when.date() == QDate::currentDate() ? QStringLiteral("HH:mm:ss")
                                                                              : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString strNote = tr("復元 %1").arg(strWhen);
    QString strTip = tr("前回は正しく終了しなかったため、最後の変更（%1）の時点のステージを元に戻しました。").arg(strWhen);
    if (state.m_bModified)
        strTip += QLatin1Char('\n') + tr("保存していなかった変更も戻っています。保存すると書き込まれます。");
    // A show asked for on the command line that differs from the recovered path is not opened;
    // this is said in the tooltip and on stderr.
    const QString strAsked = strShowAsked.isEmpty() ? QString() : QFileInfo(strShowAsked).absoluteFilePath();
    if (!strAsked.isEmpty() && strAsked != state.m_strPathName) {
        const QString strNotOpened = tr("指定されたショー %1 は開いていません（ステージを変えないため）。"
                                        "ファイルメニューから開けます。")
                                         .arg(strShowAsked);
        strTip += QLatin1Char('\n') + strNotOpened;
        std::fprintf(stderr, "kalvo-cf: %s\n", strNotOpened.toLocal8Bit().constData());
    }
    std::fprintf(stderr, "kalvo-cf: %s\n", strTip.toLocal8Bit().constData());
    // Only a recovered stage with a path goes into the recent list and has its save leftovers
    // removed.
    if (!m_pDoc->GetPathName().isEmpty()) {
        AddToRecentFileList(m_pDoc->GetPathName());
        // A save the crash cut short left its temporary beside the show.
        CShowSaveFile::RemoveLeftovers(m_pDoc->GetPathName());
    }
    // The "restored" note stays until ClearRecoveredNote, which new, open and save call.
    m_pFrame->SetRecoveredNote(strNote);
    if (CStatusLine* pLine = m_pFrame->GetStatusLine())
        pLine->SetNotice(tr("ステージを復元しました（最後の変更 %1）").arg(strWhen), strTip);
    return true;
}

void CKalvoCF4App::ClearRecoveredNote()
{
    if (!m_pFrame)
        return;
    m_pFrame->SetRecoveredNote(QString());
    if (CStatusLine* pLine = m_pFrame->GetStatusLine())
        pLine->SetNotice(QString(), QString());
}

void CKalvoCF4App::OnMainFrameClosed()
{
    if (m_pJournal)
        m_pJournal->MarkClean();
}

bool CKalvoCF4App::IsKeepRunningStored()
{
    // Stored under Safety/KeepRunning; false when never set.
    return appSettings().value(QStringLiteral("Safety/KeepRunning"), false).toBool();
}

void CKalvoCF4App::StoreKeepRunning(bool bOn)
{
    appSettings().setValue(QStringLiteral("Safety/KeepRunning"), bOn);
}

void CKalvoCF4App::InitialUpdate()
{
    if (CKalvoCFView* pView = GetView())
        pView->OnInitialUpdate();
}

void CKalvoCF4App::StartRemote()
{
    CKalvoCFView* pView = GetView();
    // Runs once: a second call finds the hub and returns, and without a view nothing starts.
    if (!pView || m_pRemote)
        return;
    // The view owns the hub: it goes with the desk and its control layer.
    m_pRemote = new CRemoteHub(pView->GetControl(), pView);
    m_pRemote->LoadMappings();
    if (m_pFrame && m_pFrame->GetStatusLine()) {
        // The status source holds a QPointer, so a deleted hub yields an empty Status instead of a
        // dangling call.
        QPointer<CRemoteHub> pHub = m_pRemote;
        m_pFrame->GetStatusLine()->SetRemoteSource(
            [pHub] { return pHub ? pHub->GetStatus() : CRemoteHub::Status(); });
    }
    if (m_pFrame) {
        // The pause action's check mark follows the hub's paused state on every statusChanged.
        if (QAction* pPause = m_pFrame->GetCommand(CMainFrame::ID_TOOLS_REMOTE_PAUSE)) {
            pPause->setChecked(m_pRemote->IsPaused());
            QPointer<CRemoteHub> pHub = m_pRemote;
            connect(m_pRemote, &CRemoteHub::statusChanged, pPause, [pPause, pHub] {
                if (pHub)
                    pPause->setChecked(pHub->IsPaused());
            });
        }
    }
    const CRemoteOptions saved = CRemoteOptions::FromSettings();
    // Each option is chosen on its own: with --osc given and no --midi, OSC comes from the command
    // line and MIDI from the settings.
    const QString strOsc = m_remoteOptions.m_bOscGiven ? m_remoteOptions.m_strOsc : saved.m_strOsc;
    const QStringList arrMidi = m_remoteOptions.m_bMidiGiven ? m_remoteOptions.m_arrMidi : saved.m_arrMidi;
    m_pRemote->SetOscAllowList(CRemoteAllowList::Parse(
        m_remoteOptions.m_bOscAllowGiven ? m_remoteOptions.m_strOscAllow : saved.m_strOscAllow));
    // A start-up failure is said (with the start-up message) and the desk runs on without that input.
    QString strError;
    // An empty OSC address leaves OSC off; a failed start is collected in m_arrRemoteProblems and
    // the desk runs on.
    if (!strOsc.isEmpty() && !m_pRemote->StartOsc(strOsc, &strError))
        m_arrRemoteProblems << strError;
    for (const QString& strDevice : arrMidi) {
        // Cleared for each device, so every collected message belongs to one device only.
        strError.clear();
        if (!m_pRemote->AddMidiDevice(strDevice, &strError))
            m_arrRemoteProblems << strError;
    }
    StartWeb();
}

CWebRemote* CKalvoCF4App::GetWeb() const { return qobject_cast<CWebRemote*>(m_pWeb.data()); }

void CKalvoCF4App::StartWeb()
{
    CKalvoCFView* pView = GetView();
    // Needs the hub and runs once.
    if (!pView || !m_pRemote || m_pWeb)
        return;
    // Owned by the view, like the hub it plays through; it goes first.
    auto* pWeb = new CWebRemote(m_pRemote, m_pRemote);
    m_pWeb = pWeb;
    if (m_pFrame && m_pFrame->GetStatusLine()) {
        QPointer<CWebRemote> pShown = pWeb;
        m_pFrame->GetStatusLine()->SetWebSource([pShown] { return pShown ? pShown->GetStatus() : CWebRemote::Status(); });
    }
    const CWebOptions saved = CWebOptions::FromSettings();
    // Unlike the hub's inputs, the web options are taken as a whole, either all from the command
    // line or all from the settings.
    const CWebOptions& options = m_webOptions.m_bGiven ? m_webOptions : saved;
    QString strError;
    // An empty address leaves the web remote off.
    if (!options.m_strWhere.isEmpty() && !pWeb->Start(options.m_strWhere, options.m_strCert, options.m_strKey, &strError))
        m_arrRemoteProblems << strError;
}

void CKalvoCF4App::OnCommand(int nId)
{
    // Recent-file ids are a contiguous range: FILE1+2 opens the third entry, and an id past the
    // list's current length does nothing.
    if (nId >= CMainFrame::ID_FILE_MRU_FILE1 && nId < CMainFrame::ID_FILE_MRU_FILE1 + kMaxRecentFiles) {
        const int i = nId - CMainFrame::ID_FILE_MRU_FILE1;
        if (i < m_arrRecent.size())
            OpenDocumentFile(m_arrRecent.at(i));
        return;
    }
    // View commands are dropped while there is no view.
    CKalvoCFView* pView = GetView();
    switch (nId) {
    case CMainFrame::ID_FILE_NEW: OnFileNew(); break;
    case CMainFrame::ID_FILE_OPEN: OnFileOpen(); break;
    case CMainFrame::ID_FILE_CLOSE: OnFileClose(); break;
    case CMainFrame::ID_FILE_SAVE: OnFileSave(); break;
    case CMainFrame::ID_FILE_SAVE_AS: OnFileSaveAs(); break;
    case CMainFrame::ID_APP_EXIT: OnAppExit(); break;
    case CMainFrame::ID_APP_ABOUT: OnAppAbout(); break;
    case CMainFrame::ID_HELP_QUICK: OnHelpQuick(); break;
    case CMainFrame::ID_TOOLS_DMX: OnToolsDmx(); break;
    case CMainFrame::ID_TOOLS_OSC: OnToolsOsc(); break;
    case CMainFrame::ID_TOOLS_MIDI: OnToolsMidi(); break;
    case CMainFrame::ID_TOOLS_REMOTE_PAUSE: OnToolsRemotePause(); break;
    case CMainFrame::ID_TOOLS_WEB: OnToolsWeb(); break;
    case CMainFrame::ID_EDIT_CUT: if (pView) pView->OnEditCut(); break;
    case CMainFrame::ID_EDIT_COPY: if (pView) pView->OnEditCopy(); break;
    case CMainFrame::ID_EDIT_PASTE: if (pView) pView->OnEditPaste(); break;
    case CMainFrame::ID_EDIT_UNDO: if (pView) pView->OnEditUndo(); break;
    case CMainFrame::ID_TOOLS_PATCH: if (pView) pView->OnToolsPatch(); break;
    case CMainFrame::ID_TOOLS_MONITOR: if (pView) pView->OnToolsMonitor(); break;
    default: break;
    }
}

// ---- File ---------------------------------------------------------------------

void CKalvoCF4App::OnFileNew()
{
    // A cancelled save question leaves the show as it is.
    if (!m_pDoc || !SaveModified())
        return;
    // Only the title and path go: the desk stays as it is.
    m_pDoc->OnNewDocument();
    ClearRecoveredNote();
    InitialUpdate();
}

void CKalvoCF4App::OnFileOpen()
{
    // An empty path means the dialog was cancelled.
    const QString strPath = m_fnGetOpenFileName();
    if (!strPath.isEmpty())
        OpenDocumentFile(strPath);
}

bool CKalvoCF4App::OpenDocumentFile(const QString& strPath)
{
    if (!m_pDoc)
        return false;
    CKalvoCFDoc* pMatch = nullptr;
    // A show that is already open only brings the window forward, with no save question and no
    // reload.
    const auto confidence = m_template.MatchDocType(strPath, m_pDoc.get(), pMatch);
    if (confidence == CKalvoCFDocTemplate::yesAlreadyOpen && pMatch) {
        if (m_pFrame)
            m_pFrame->activateWindow();
        return true;
    }
    // The save question comes before reading, and Cancel stops the open.
    if (!SaveModified())
        return false;
    QString strError;
    if (!m_pDoc->OnOpenDocument(strPath, strError)) {
        // Nothing was changed; a recent entry that no longer opens goes.
        m_fnReport(strError);
        // The recent entry goes only when the file no longer exists; a file that exists but fails
        // to read stays listed.
        if (!QFileInfo::exists(strPath))
            RemoveFromRecentFileList(strPath);
        return false;
    }
    AddToRecentFileList(m_pDoc->GetPathName());
    ClearRecoveredNote();
    InitialUpdate();
    return true;
}

bool CKalvoCF4App::OnFileSave()
{
    if (!m_pDoc)
        return false;
    // An untitled show goes through Save As.
    if (m_pDoc->GetPathName().isEmpty())
        return OnFileSaveAs();
    return DoSave(m_pDoc->GetPathName());
}

bool CKalvoCF4App::OnFileSaveAs()
{
    if (!m_pDoc)
        return false;
    QString strSuggested = m_pDoc->GetPathName();
    // An untitled show is offered the template's new-file name with the show extension.
    if (strSuggested.isEmpty())
        strSuggested = CKalvoCFDocTemplate::GetDocString(CKalvoCFDocTemplate::fileNewName) +
                       CKalvoCFDocTemplate::GetDocString(CKalvoCFDocTemplate::filterExt);
    QString strPath = m_fnGetSaveFileName(strSuggested);
    if (strPath.isEmpty())
        return false;
    const QString strExt = CKalvoCFDocTemplate::GetDocString(CKalvoCFDocTemplate::filterExt);
    // The extension is appended only when there is no suffix: "live" becomes "live" plus the
    // extension, while "live.txt" stays as written.
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += strExt;
    return DoSave(strPath);
}

bool CKalvoCF4App::DoSave(const QString& strPath)
{
    QString strError;
    if (!m_pDoc->OnSaveDocument(strPath, strError)) {
        m_fnReport(strError);
        return false;
    }
    // The recent list takes the document's path after the save, not the path that was passed in.
    AddToRecentFileList(m_pDoc->GetPathName());
    ClearRecoveredNote();
    return true;
}

bool CKalvoCF4App::SaveModified()
{
    // True means go ahead: there is no document or nothing has changed.
    if (!m_pDoc || !m_pDoc->IsModified())
        return true;
    const QString strTitle =
        m_pDoc->GetTitle().isEmpty() ? CKalvoCFDocTemplate::UntitledName() : m_pDoc->GetTitle();
    switch (m_fnAskSave(tr("%1 への変更を保存しますか?").arg(strTitle))) {
    // Yes returns the save's own result, so a failed save or a cancelled Save As stops the caller
    // like Cancel.
    case QDialogButtonBox::Yes: return OnFileSave();
    case QDialogButtonBox::No: return true;
    default: return false;
    }
}

void CKalvoCF4App::OnFileClose()
{
    // Closing the show closes every window on it, the main window too: the
    // program ends. The frame asks the save question as it closes.
    if (m_pFrame)
        m_pFrame->close();
}

void CKalvoCF4App::OnAppExit()
{
    if (m_pFrame)
        m_pFrame->close();
}

// ---- Help -----------------------------------------------------------------------

void CKalvoCF4App::OnAppAbout()
{
    CAboutDlg dlg(m_pFrame);
    // The dialog lives on the stack and runs through m_fnRunDialog.
    m_fnRunDialog(dlg);
}

void CKalvoCF4App::OnHelpQuick()
{
    CQuickHelpDlg dlg(m_pFrame);
    m_fnRunDialog(dlg);
}

void CKalvoCF4App::OnToolsDmx()
{
    CDmxSettingsDlg dlg(m_pFrame);
    m_fnRunDialog(dlg);
}

void CKalvoCF4App::OnToolsOsc()
{
    COscSettingsDlg dlg(m_pRemote, m_pFrame);
    m_fnRunDialog(dlg);
}

void CKalvoCF4App::OnToolsRemotePause()
{
    // Without a hub there is nothing to pause, so the action's check is put back off.
    if (m_pRemote)
        m_pRemote->SetPaused(!m_pRemote->IsPaused());
    else if (m_pFrame && m_pFrame->GetCommand(CMainFrame::ID_TOOLS_REMOTE_PAUSE))
        m_pFrame->GetCommand(CMainFrame::ID_TOOLS_REMOTE_PAUSE)->setChecked(false);
}

void CKalvoCF4App::OnToolsWeb()
{
    // Modeless: it stays open while phones pair.
    if (!m_pWebDlg) {
        m_pWebDlg = new CWebRemoteDlg(GetWeb(), m_pFrame);
        m_pWebDlg->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pWebDlg->show();
    m_pWebDlg->raise();
    m_pWebDlg->activateWindow();
}

void CKalvoCF4App::OnToolsMidi()
{
    // Modeless: the operator clicks desk controls while it is open.
    if (!m_pMidiDlg) {
        CKalvoCFView* pView = GetView();
        m_pMidiDlg = new CMidiMappingDlg(m_pRemote, pView ? pView->viewport() : nullptr, m_pFrame);
        m_pMidiDlg->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pMidiDlg->show();
    m_pMidiDlg->raise();
    m_pMidiDlg->activateWindow();
}

// ---- recent files ------------------------------------------------------------------

void CKalvoCF4App::LoadRecentFiles()
{
    QSettings settings = appSettings();
    settings.beginGroup(QLatin1String(kRecentGroup));
    m_arrRecent.clear();
    // Keys File1 to kMaxRecentFiles are read; empty and duplicate paths are skipped.
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const QString strPath = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!strPath.isEmpty() && !m_arrRecent.contains(strPath))
            m_arrRecent.append(strPath);
    }
}

void CKalvoCF4App::SaveRecentFiles() const
{
    QSettings settings = appSettings();
    // The group is removed first so stale keys go: a list that shrank from four entries to three
    // would otherwise keep File4.
    settings.remove(QLatin1String(kRecentGroup));
    settings.beginGroup(QLatin1String(kRecentGroup));
    for (int i = 0; i < m_arrRecent.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), m_arrRecent.at(i));
}

void CKalvoCF4App::AddToRecentFileList(const QString& strPath)
{
    if (strPath.isEmpty())
        return;
    // Stored as a cleaned absolute path, so the same file reached by different relative paths is
    // one entry.
    const QString strFull = QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
    m_arrRecent.removeAll(strFull);
    // Moved to the front: opening the second entry makes it the first, and the rest shift down.
    m_arrRecent.prepend(strFull);
    while (m_arrRecent.size() > kMaxRecentFiles)
        m_arrRecent.removeLast();
    SaveRecentFiles();
    if (m_pFrame)
        m_pFrame->UpdateRecentFiles(m_arrRecent);
}

void CKalvoCF4App::RemoveFromRecentFileList(const QString& strPath)
{
    const QString strFull = QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
    // When the path is not listed, nothing is saved and the menu is left as it is.
    if (m_arrRecent.removeAll(strFull) == 0)
        return;
    SaveRecentFiles();
    if (m_pFrame)
        m_pFrame->UpdateRecentFiles(m_arrRecent);
}
