/*
 * Builds the main window and routes its commands to the application. The constructor creates the
 * menus and the status line. SetView then places the console view in the centre and hooks the desk
 * control's changes into the status line and the caption. Every menu command goes through
 * AddCommand, which records the action by id and sends its trigger through OnCommand to the
 * application. The recent-file entries are rebuilt each time between a disabled placeholder and a
 * separator. Closing first asks the application to save, then closes the show's other windows and
 * tells the application the frame is gone.
 */
#include "app/CMainFrame.h"

#include "app/CFirstLightHint.h"
#include "app/CKalvoCF4App.h"
#include "app/CKalvoCFDocTemplate.h"
#include "app/CKalvoCFView.h"
#include "app/CLanguage.h"
#include "app/CStatusLine.h"
#include "control/CDeskControl.h"
#include "show/CKalvoCFDoc.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

// m_pApp may be null: OnCommand, closeEvent and dropEvent check it before every call.
CMainFrame::CMainFrame(CKalvoCF4App* pApp) : m_pApp(pApp)
{
    // Closing the main window ends the show's windows and the output with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setWindowIcon(QIcon(QStringLiteral(":/icons/128.png")));
    CreateMenus();
    m_pStatusLine = new CStatusLine(this);
    setStatusBar(m_pStatusLine);
    // No view exists yet, so the caption starts with the untitled name and no blackout notice.
    UpdateCaption(QString());
}

CMainFrame::~CMainFrame() = default;

// Needs the constructor's status line and View menu. The listeners added here report only later
// changes, so the current blackout state is also read once below.
void CMainFrame::SetView(CKalvoCFView* pView)
{
    m_pView = pView;
    setCentralWidget(pView);
    if (CDeskControl* pControl = pView->GetControl()) {
        // The listener holds a guarded pointer and returns early once the status line has been
        // destroyed.
        QPointer<CStatusLine> pLine = m_pStatusLine;
        pControl->AddListener([pLine](const CDeskControl::Change& change) {
            if (!pLine)
                return;
            if (change.nKind == CDeskControl::Change::BLACKOUT)
                pLine->SetBlackout(change.nValue != 0);
            // What the desk plays may change the hint and the output's state.
            pLine->Quicken();
        });
        m_pStatusLine->SetBlackout(pControl->IsBlackout());
        // Faders up that no lever plays: the line says why nothing lights.
        QPointer<CKalvoCFView> pHintView = pView;
        // The status line calls this source for its hint text. It gets an empty string once the
        // view is gone or has no control.
        m_pStatusLine->SetHintSource([pHintView] {
            return pHintView && pHintView->GetControl() ? CFirstLightHint::Text(*pHintView->GetControl()) : QString();
        });
    }
    // The View menu is cleared first, so the entries of a view set later replace those of an
    // earlier one.
    m_pViewMenu->clear();
    pView->FillViewMenu(m_pViewMenu);
    pView->setFocus();
    // A blackout is said in the caption too: the stage may be dark on purpose.
    if (CDeskControl* pControl = pView->GetControl()) {
        // On a blackout change the caption is rebuilt from the stored title, so the notice comes
        // and goes without the caller passing the title again.
        pControl->AddListener([this](const CDeskControl::Change& change) {
            if (change.nKind == CDeskControl::Change::BLACKOUT)
                UpdateCaption(m_strDocTitle);
        });
    }
    // Rebuilt now that m_pView is set, so a blackout already on shows at once.
    UpdateCaption(m_strDocTitle);
}

// The id is kept both on the action (so UpdateRecentFiles can find it) and in m_mapCommands (for
// GetCommand). A second action with the same id replaces the first in the map. The frame is the
// parent of every action.
QAction* CMainFrame::AddCommand(QMenu* pMenu, const QString& strText, int nId)
{
    auto* pAction = new QAction(strText, this);
    pAction->setProperty("commandId", nId);
    if (pMenu)
        pMenu->addAction(pAction);
    else
        addAction(pAction);  // a key without a menu entry
    connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
    m_mapCommands.insert(nId, pAction);
    return pAction;
}

// With no application, a command does nothing.
void CMainFrame::OnCommand(int nId)
{
    if (m_pApp)
        m_pApp->OnCommand(nId);
}

void CMainFrame::CreateMenus()
{
    QMenuBar* pBar = menuBar();

    // An entry's text carries its access key; the key beside it in the menu
    // is the action's own shortcut, which the menu shows in its column.
    m_pFileMenu = pBar->addMenu(tr("ファイル(&F)"));
    AddCommand(m_pFileMenu, tr("開く(&O)..."), ID_FILE_OPEN)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    AddCommand(m_pFileMenu, tr("閉じる"), ID_FILE_CLOSE);
    AddCommand(m_pFileMenu, tr("上書き保存(&S)"), ID_FILE_SAVE)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    AddCommand(m_pFileMenu, tr("名前を付けて保存(&A)..."), ID_FILE_SAVE_AS);
    m_pFileMenu->addSeparator();
    // The placeholder and the separator mark the recent-file slot. UpdateRecentFiles inserts its
    // entries before m_pRecentSeparator, so they sit just above Exit.
    m_pRecentPlaceholder = m_pFileMenu->addAction(tr("最近使ったファイル"));
    m_pRecentPlaceholder->setEnabled(false);
    m_pRecentSeparator = m_pFileMenu->addSeparator();
    AddCommand(m_pFileMenu, tr("アプリケーションの終了(&X)"), ID_APP_EXIT);

    QMenu* pEdit = pBar->addMenu(tr("編集(&E)"));
    AddCommand(pEdit, tr("元に戻す(&U)"), ID_EDIT_UNDO)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    pEdit->addSeparator();
    AddCommand(pEdit, tr("切り取り(&T)"), ID_EDIT_CUT)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    AddCommand(pEdit, tr("コピー(&C)"), ID_EDIT_COPY)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    AddCommand(pEdit, tr("貼り付け(&P)"), ID_EDIT_PASTE)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});

    // Left empty here; SetView fills it from the view.
    m_pViewMenu = pBar->addMenu(tr("表示(&V)"));

    QMenu* pTools = pBar->addMenu(tr("ツール(&T)"));
    AddCommand(pTools, tr("パッチ(&P)..."), ID_TOOLS_PATCH);
    AddCommand(pTools, tr("モニタ(&M)..."), ID_TOOLS_MONITOR);
    AddCommand(pTools, tr("DMX出力設定(&D)..."), ID_TOOLS_DMX);
    AddCommand(pTools, tr("OSC設定(&O)..."), ID_TOOLS_OSC);
    AddCommand(pTools, tr("MIDIマッピング(&I)..."), ID_TOOLS_MIDI);
    AddCommand(pTools, tr("Webリモート(&W)..."), ID_TOOLS_WEB);
    // OSC, MIDI and every other remote input stop at once, and stay open.
    AddCommand(pTools, tr("リモート操作を一時停止(&R)"), ID_TOOLS_REMOTE_PAUSE)->setCheckable(true);
    pTools->addSeparator();
    // Read at start: a supervising process must be there before the desk.
    QAction* pKeepRunning = pTools->addAction(tr("異常終了したら自動で再起動(&R)"));
    pKeepRunning->setCheckable(true);
    pKeepRunning->setChecked(CKalvoCF4App::IsKeepRunningStored());
    pKeepRunning->setToolTip(tr("次の起動から有効です。"));
    connect(pKeepRunning, &QAction::toggled, this, [](bool bOn) { CKalvoCF4App::StoreKeepRunning(bOn); });
    m_pKeepRunning = pKeepRunning;
    pTools->addMenu(CLanguage::CreateMenu(this));

    QMenu* pHelp = pBar->addMenu(tr("ヘルプ(&H)"));
    AddCommand(pHelp, tr("クイックヘルプ(&H)..."), ID_HELP_QUICK);
    pHelp->addSeparator();
    AddCommand(pHelp, tr("バージョン情報 KalvoCF(&A)..."), ID_APP_ABOUT);

    // A null menu makes AddCommand add the action to the window itself, so Ctrl+N works with no
    // visible menu entry.
    AddCommand(nullptr, tr("新規作成"), ID_FILE_NEW)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
}

// The title is stored so that later refreshes (blackout, recovered note) reuse it. Example with
// blackout on and note N for "show.kcf": "［暗転中］ <window title> - show.kcf ［N］".
void CMainFrame::UpdateCaption(const QString& strDocTitle)
{
    m_strDocTitle = strDocTitle;
    const QString strTitle = strDocTitle.isEmpty() ? CKalvoCFDocTemplate::UntitledName() : strDocTitle;
    QString strCaption =
        CKalvoCFDocTemplate::GetDocString(CKalvoCFDocTemplate::windowTitle) + QStringLiteral(" - ") + strTitle;
    if (m_pView && m_pView->GetControl() && m_pView->GetControl()->IsBlackout())
        strCaption = tr("［暗転中］") + QStringLiteral(" ") + strCaption;
    if (!m_strRecoveredNote.isEmpty())
        strCaption += QStringLiteral(" ［") + m_strRecoveredNote + QStringLiteral("］");
    setWindowTitle(strCaption);
}

void CMainFrame::SetRecoveredNote(const QString& strNote)
{
    m_strRecoveredNote = strNote;
    UpdateCaption(m_strDocTitle);
}

// The old entries are removed from the map and the menu and deleted first, so ids left over from a
// longer list do not linger.
void CMainFrame::UpdateRecentFiles(const QStringList& arrFiles)
{
    for (QAction* pAction : m_arrRecentActions) {
        m_mapCommands.remove(pAction->property("commandId").toInt());
        m_pFileMenu->removeAction(pAction);
        delete pAction;
    }
    m_arrRecentActions.clear();
    // The greyed placeholder stands in for an empty list.
    m_pRecentPlaceholder->setVisible(arrFiles.isEmpty());
    // The list is capped at kMaxRecentFiles. Entry i gets id ID_FILE_MRU_FILE1 + i, so the third
    // file is 57618.
    for (int i = 0; i < arrFiles.size() && i < CKalvoCF4App::kMaxRecentFiles; ++i) {
        QString strShown = QDir::toNativeSeparators(arrFiles.at(i));
        // A path's "&" is doubled so it shows as is; the leading "&1" makes the digit the access
        // key. For example, "a&b" becomes "&1 a&&b".
        strShown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* pAction = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(strShown), this);
        const int nId = ID_FILE_MRU_FILE1 + i;
        pAction->setProperty("commandId", nId);
        connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
        m_pFileMenu->insertAction(m_pRecentSeparator, pAction);
        m_arrRecentActions.append(pAction);
        m_mapCommands.insert(nId, pAction);
    }
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // When SaveModified returns false, the window stays open and nothing else here runs.
    if (m_pApp && !m_pApp->SaveModified()) {
        pEvent->ignore();
        return;
    }
    // The other windows on the show (patch, monitors) close with this one.
    if (m_pView && m_pView->GetDocument()) {
        const auto views = m_pView->GetDocument()->GetViews();
        for (CObject* pView : views) {
            auto* pWidget = dynamic_cast<QWidget*>(pView);
            // The view whose window is this frame is skipped, since this window is already
            // closing.
            if (pWidget && pWidget->window() != this)
                pWidget->window()->close();
        }
    }
    pEvent->accept();
    // The application is told only after the close is accepted. With WA_DeleteOnClose the frame is
    // then deleted.
    if (m_pApp)
        m_pApp->OnMainFrameClosed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Any drag carrying URLs is accepted here; dropEvent checks whether they are local.
    if (pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    // One show at a time: the first local file dropped is opened.
    for (const QUrl& url : pEvent->mimeData()->urls()) {
        // Non-local URLs are skipped. If none is local, the drop is not accepted.
        if (url.isLocalFile()) {
            pEvent->acceptProposedAction();
            // The frame is raised before opening, since the drop usually comes from another
            // application.
            activateWindow();
            if (m_pApp)
                m_pApp->OpenDocumentFile(url.toLocalFile());
            return;
        }
    }
}
