#pragma once
// The application: start-up (settings, file type, document, main window,
// command line), the File and Help commands, the save question and the
// recent-file list.
#include "app/CKalvoCFDocTemplate.h"
#include "app/CMidiMappingDlg.h"
#include "remote/CRemoteHub.h"
#include "remote/CRemoteOptions.h"
#include "web/CWebOptions.h"

#include <QDialogButtonBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CKalvoCFDoc;
class CKalvoCFView;
class CMainFrame;
class CStageJournal;
class CWebRemote;
class CWebRemoteDlg;
class QDialog;

class CKalvoCF4App : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRecentFiles = 4;

    CKalvoCF4App();
    ~CKalvoCF4App() override;

    // Runs once before the event loop. arrArgs are the file names of the
    // command line (options already taken out): none, or a show to open.
    // False when the program must end (a show that cannot be opened, after
    // the failure was reported).
    bool InitInstance(const QStringList& arrArgs);

    void OnCommand(int nId);
    void OnFileNew();
    void OnFileOpen();
    bool OpenDocumentFile(const QString& strPath);
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnFileClose();
    void OnAppExit();
    void OnAppAbout();
    void OnHelpQuick();
    void OnToolsDmx();
    void OnToolsOsc();
    void OnToolsMidi();
    void OnToolsRemotePause();
    void OnToolsWeb();

    // OSC and MIDI asked for on the command line; what is not given there
    // comes from the settings. Set before InitInstance.
    void SetRemoteOptions(const CRemoteOptions& options) { m_remoteOptions = options; }
    // The web remote asked for on the command line (else from the settings).
    void SetWebOptions(const CWebOptions& options) { m_webOptions = options; }
    // The stage journal (opened by the caller): InitInstance puts back the
    // stage it kept when the last run did not end cleanly, and from then on
    // every change is journalled. Set before InitInstance; may stay unset.
    void SetJournal(CStageJournal* pJournal) { m_pJournal = pJournal; }
    CStageJournal* GetJournal() const { return m_pJournal; }
    // The main window accepted its close: the program ends as it should.
    void OnMainFrameClosed();
    // Kept across starts: a supervising process restarts the desk after a
    // crash (from the next start on).
    static bool IsKeepRunningStored();
    static void StoreKeepRunning(bool bOn);

    // The remote inputs that could not be started (a place OSC cannot listen
    // on, a MIDI device that is not there), for the start-up message.
    QStringList RemoteProblems() const { return m_arrRemoteProblems; }
    // The remote inputs of the desk (null before InitInstance).
    CRemoteHub* GetRemote() const { return m_pRemote; }
    CWebRemote* GetWeb() const;

    // Asks whether to save a modified show. False when the operator cancels
    // or the save fails: whatever was to happen next must not.
    bool SaveModified();

    void AddToRecentFileList(const QString& strPath);
    void RemoveFromRecentFileList(const QString& strPath);
    QStringList GetRecentFiles() const { return m_arrRecent; }

    CKalvoCFDoc* GetDocument() const { return m_pDoc.get(); }
    CMainFrame* GetMainFrame() const;
    CKalvoCFView* GetView() const;

    // What the application asks of the operator; tests replace them.
    std::function<QString()> m_fnGetOpenFileName;
    std::function<QString(const QString& strSuggested)> m_fnGetSaveFileName;
    std::function<QDialogButtonBox::StandardButton(const QString& strQuestion)> m_fnAskSave;
    std::function<void(const QString& strMessage)> m_fnReport;
    std::function<void(QDialog& dlg)> m_fnRunDialog;

private:
    bool DoSave(const QString& strPath);
    void LoadRecentFiles();
    void SaveRecentFiles() const;
    void InitialUpdate();
    void StartRemote();
    void StartWeb();
    bool RestoreStage(const QString& strShowAsked);
    void ClearRecoveredNote();

    CKalvoCFDocTemplate m_template;
    std::unique_ptr<CKalvoCFDoc> m_pDoc;
    QPointer<CMainFrame> m_pFrame;
    QStringList m_arrRecent;
    CRemoteOptions m_remoteOptions;
    QStringList m_arrRemoteProblems;
    QPointer<CRemoteHub> m_pRemote;
    QPointer<CMidiMappingDlg> m_pMidiDlg;
    CWebOptions m_webOptions;
    QPointer<QObject> m_pWeb;  // a CWebRemote, owned by the view like the hub
    QPointer<QDialog> m_pWebDlg;
    CStageJournal* m_pJournal = nullptr;
};
