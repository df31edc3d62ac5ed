/*
 * Each test builds the application afresh through Start, once its answer hooks are set, and
 * TearDown destroys it. The suite shares one temporary home for data and settings, made before the
 * first test. The settings are cleared before every test and the DMX refresh is reset on both
 * sides, so no test sees another's state.
 */
#pragma once
// The real application on the offscreen platform: main window, console view
// and desk, with the operator's answers (file names, the save question) and
// the message boxes replaced by scripted ones. Settings and the per-user
// file type go to a private temporary folder.
#include "app/CKalvoCF4App.h"
#include "app/CKalvoCFView.h"
#include "app/CMainFrame.h"
#include "console/CVudConsole.h"
#include "desk/CChanNameDisp.h"
#include "desk/CMyEdit.h"
#include "desk/CVudFader.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

class AppFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Made once per suite. The data environment variable and the settings path point into it
        // before any application exists.
        s_pHome = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", (s_pHome->path() + "/share").toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_pHome->path() + "/config");
        KalvoInitResources();
        // One loopback device and only the loopback backend registered, so the desk can open a
        // device without hardware.
        CLoopbackBus::Instance().SetDeviceCount(1);
        CDrMXRegistry::Instance().SetBackends({std::make_shared<CLoopbackBackend>()});
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        s_pHome = nullptr;
    }

    void SetUp() override
    {
        QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")).clear();
        DmxResetRefresh();
        DmxClearLevels();
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        m_pApp.reset();
        // Objects the application scheduled for deleteLater are destroyed here, before the next
        // test starts its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DmxResetRefresh();
    }

    // Starts the application with the given arguments; the scripted answers
    // are in place before anything can ask.
    bool Start(const QStringList& arrArgs = {})
    {
        // The hooks are set between construction and InitInstance because InitInstance itself may
        // report or ask, for example about a show named on the command line.
        m_pApp = std::make_unique<CKalvoCF4App>();
        m_pApp->m_fnReport = [this](const QString& s) { m_arrReports.append(s); };
        m_pApp->m_fnAskSave = [this](const QString& s) {
            m_arrQuestions.append(s);
            // Every save question is recorded and answered with m_answer, which stays Cancel
            // unless a test sets it.
            return m_answer;
        };
        m_pApp->m_fnGetOpenFileName = [this] { return m_strOpenName; };
        m_pApp->m_fnGetSaveFileName = [this](const QString& s) {
            m_arrSaveSuggestions.append(s);
            return m_strSaveName;
        };
        m_pApp->m_fnRunDialog = [this](QDialog& dlg) { m_arrDialogs.append(dlg.windowTitle()); };
        return m_pApp->InitInstance(arrArgs);
    }

    CKalvoCFView* View() const { return m_pApp->GetView(); }
    CVudConsole* Console() const { return View()->GetConsole(); }
    CKalvoCFDoc* Doc() const { return m_pApp->GetDocument(); }
    CMainFrame* Frame() const { return m_pApp->GetMainFrame(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static inline QTemporaryDir* s_pHome = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<CKalvoCF4App> m_pApp;
    QStringList m_arrReports;
    QStringList m_arrQuestions;
    QStringList m_arrSaveSuggestions;
    QStringList m_arrDialogs;
    QDialogButtonBox::StandardButton m_answer = QDialogButtonBox::Cancel;
    QString m_strOpenName;
    QString m_strSaveName;
};
