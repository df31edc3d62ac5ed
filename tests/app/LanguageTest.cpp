// The interface language: which one is chosen, the command-line option, the
// menu's stored choice, and the program's and Qt's texts after installing.
#include "AppFixture.h"
#include "app/CLanguage.h"
#include "app/CQuickHelpDlg.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace {
// The installed catalogues and the default locale are process-wide: every
// test leaves them as it found them.
struct LanguageScope {
    QLocale m_locale;
    ~LanguageScope()
    {
        CLanguage::Remove();
        QLocale::setDefault(m_locale);
    }
};

QStringList menuTitles(QMainWindow* pWindow)
{
    QStringList arrTitles;
    for (QAction* pAction : pWindow->menuBar()->actions())
        arrTitles << pAction->text();
    return arrTitles;
}
}  // namespace

TEST(Language, OptionBeatsStoredChoiceBeatsLocale)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates), ja(QLocale::Japanese, QLocale::Japan);
    const QLocale de(QLocale::German, QLocale::Germany), c(QLocale::C);
    struct Case {
        const char* option;
        const char* stored;
        QLocale locale;
        const char* expected;
    } cases[] = {
        {"", "", en, "en"}, {"", "", ja, "ja"},   {"", "", de, "en"},  // a locale without a catalogue: English
        {"", "", c, "ja"},                                            // no language named: as written
        {"", "en", ja, "en"}, {"", "ja", en, "ja"}, {"ja", "en", en, "ja"}, {"en", "ja", ja, "en"},
        {"xx", "", ja, "ja"}, {"", "xx", en, "en"},  // unknown codes count as none
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.option) + "/" + k.stored + "/" + k.locale.name().toStdString());
        EXPECT_EQ(CLanguage::Choose(QString::fromLatin1(k.option), QString::fromLatin1(k.stored), k.locale),
                  QString::fromLatin1(k.expected));
    }
}

TEST(Language, OptionIsTakenFromTheArguments)
{
    struct Case {
        QStringList args;
        const char* code;
        QStringList rest;
        int errors;
    } cases[] = {
        {{"kalvo-cf", "--lang", "en", "show.kalvo"}, "en", {"kalvo-cf", "show.kalvo"}, 0},
        {{"kalvo-cf", "--lang=ja", "--dmx", "loopback://"}, "ja", {"kalvo-cf", "--dmx", "loopback://"}, 0},
        {{"kalvo-cf", "--lang", "en", "--lang", "ja"}, "ja", {"kalvo-cf"}, 0},
        // A bad or missing code is reported and never taken for a show.
        {{"kalvo-cf", "--lang", "fr", "show.kalvo"}, "", {"kalvo-cf", "show.kalvo"}, 1},
        {{"kalvo-cf", "show.kalvo", "--lang"}, "", {"kalvo-cf", "show.kalvo"}, 1},
        {{"kalvo-cf", "--lang", "--dmx", "x"}, "", {"kalvo-cf", "--dmx", "x"}, 1},
        {{"kalvo-cf", "--", "--lang", "en"}, "", {"kalvo-cf", "--", "--lang", "en"}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        QStringList args = k.args;
        QStringList errors;
        EXPECT_EQ(CLanguage::TakeArgument(args, &errors), QString::fromLatin1(k.code));
        EXPECT_EQ(args, k.rest);
        EXPECT_EQ(errors.size(), k.errors);
    }
}

class LanguageApp : public AppFixture
{
};

TEST_F(LanguageApp, EnglishAndJapaneseReachTheProgramsAndQtsTexts)
{
    LanguageScope scope;
    struct Case {
        const char* code;
        QStringList menus;
        const char* caption;
        const char* cancel;  // Qt's own standard button
        QStringList edit;    // the Edit menu's entries: access key in the text, the key shown by the menu
    } cases[] = {
        {"en", {"&File", "&Edit", "&View", "&Tools", "&Help"}, "Kalvo CF Three-Scene Preset for DoctorMX - Untitled", "Cancel",
         {"&Undo", "Cu&t", "&Copy", "&Paste"}},
        {"ja", {"ファイル(&F)", "編集(&E)", "表示(&V)", "ツール(&T)", "ヘルプ(&H)"}, "Kalvo CF 3段プリセット for DoctorMX - 無題",
         "キャンセル", {"元に戻す(&U)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        ASSERT_TRUE(CLanguage::Install(QString::fromLatin1(k.code)));
        EXPECT_EQ(CLanguage::Current(), QString::fromLatin1(k.code));
        ASSERT_TRUE(Start());
        CMainFrame* pFrame = m_pApp->GetMainFrame();
        EXPECT_EQ(menuTitles(pFrame), k.menus);
        EXPECT_EQ(pFrame->windowTitle(), QString::fromUtf8(k.caption));
        QStringList arrEdit;
        for (QAction* pAction : pFrame->menuBar()->actions()[1]->menu()->actions())
            if (!pAction->isSeparator())
                arrEdit << pAction->text();
        EXPECT_EQ(arrEdit, k.edit);
        // No entry of any menu writes a key into its text: the menu shows the
        // action's own key in its column, after the text and its access key.
        for (QAction* pMenu : pFrame->menuBar()->actions())
            for (QAction* pAction : pMenu->menu()->actions())
                EXPECT_FALSE(pAction->text().contains(QLatin1Char('\t'))) << pAction->text().toStdString();
        // The quick help's notes hold their text whole in either language.
        CQuickHelpDlg help;
        for (QLabel* pNote : help.GetNotes())
            EXPECT_GE(pNote->height(), pNote->heightForWidth(pNote->width())) << pNote->text().toStdString();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kalvo CF"), QString(), QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(k.cancel));
        m_pApp.reset();
        DmxResetRefresh();  // the output may start again
    }
}

TEST_F(LanguageApp, MenuStoresTheChoiceForTheNextStart)
{
    ASSERT_TRUE(Start());
    auto* pMenu = m_pApp->GetMainFrame()->findChild<QMenu*>(QStringLiteral("languageMenu"));
    ASSERT_NE(pMenu, nullptr);
    auto action = [pMenu](const char* name) { return pMenu->findChild<QAction*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(action("language_system") && action("language_ja") && action("language_en"));
    EXPECT_TRUE(action("language_system")->isChecked());

    action("language_en")->trigger();
    EXPECT_EQ(CLanguage::Stored(), QStringLiteral("en"));
    EXPECT_EQ(CLanguage::Current(), QStringLiteral("ja"));  // the running program stays as it is
    action("language_ja")->trigger();
    EXPECT_EQ(CLanguage::Stored(), QStringLiteral("ja"));

    // The next start's menu shows the stored choice.
    const std::unique_ptr<QMenu> pNext(CLanguage::CreateMenu(nullptr));
    EXPECT_TRUE(pNext->findChild<QAction*>(QStringLiteral("language_ja"))->isChecked());
    EXPECT_FALSE(pNext->findChild<QAction*>(QStringLiteral("language_system"))->isChecked());
    action("language_system")->trigger();
    EXPECT_EQ(CLanguage::Stored(), QString());
}
