#pragma once
// The main window: caption, main menu with its keys, the recent-file list in
// the File menu, files dropped on it, and the output's status line below the
// desk. It has no toolbar; every command goes to the application or to the
// console view.
#include "platform/CObject.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

class CKalvoCF4App;
class CKalvoCFView;
class CStatusLine;
class QAction;
class QMenu;

class CMainFrame : public QMainWindow, public CObject
{
    Q_OBJECT
public:
    // Command ids of the main menu and its keys.
    enum : int {
        ID_FILE_NEW = 57600,
        ID_FILE_OPEN = 57601,
        ID_FILE_CLOSE = 57602,
        ID_FILE_SAVE = 57603,
        ID_FILE_SAVE_AS = 57604,
        ID_FILE_MRU_FILE1 = 57616,
        ID_APP_ABOUT = 57664,
        ID_APP_EXIT = 57665,
        ID_EDIT_COPY = 57634,
        ID_EDIT_CUT = 57635,
        ID_EDIT_PASTE = 57637,
        ID_EDIT_UNDO = 57643,
        ID_TOOLS_PATCH = 32772,
        ID_TOOLS_MONITOR = 32774,
        ID_HELP_QUICK = 32778,
        ID_TOOLS_DMX = 32776,
        ID_TOOLS_OSC = 32780,
        ID_TOOLS_MIDI = 32781,
        ID_TOOLS_REMOTE_PAUSE = 32782,
        ID_TOOLS_WEB = 32783,
    };

    explicit CMainFrame(CKalvoCF4App* pApp);
    ~CMainFrame() override;

    void SetView(CKalvoCFView* pView);
    CKalvoCFView* GetView() const { return m_pView; }
    CStatusLine* GetStatusLine() const { return m_pStatusLine; }

    // The action of a command id, or null.
    QAction* GetCommand(int nId) const { return m_mapCommands.value(nId); }
    // "<window title> - <show title>"; an empty show title is the untitled
    // name. During a blackout the caption begins with a notice of it.
    void UpdateCaption(const QString& strDocTitle);
    // After a crash: "recovered <time>" at the end of the caption until the
    // show is saved, opened or made new (empty: none).
    void SetRecoveredNote(const QString& strNote);
    QAction* GetKeepRunningAction() const { return m_pKeepRunning; }
    void UpdateRecentFiles(const QStringList& arrFiles);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    QAction* AddCommand(QMenu* pMenu, const QString& strText, int nId);
    void OnCommand(int nId);
    void CreateMenus();

    CKalvoCF4App* m_pApp;
    QPointer<CKalvoCFView> m_pView;
    QMap<int, QAction*> m_mapCommands;
    QMenu* m_pFileMenu = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QAction* m_pRecentPlaceholder = nullptr;
    QAction* m_pRecentSeparator = nullptr;
    QList<QAction*> m_arrRecentActions;
    QString m_strDocTitle;
    QString m_strRecoveredNote;
    QAction* m_pKeepRunning = nullptr;
    CStatusLine* m_pStatusLine = nullptr;
};
