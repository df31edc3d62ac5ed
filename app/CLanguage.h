#pragma once
// The language of the interface. Japanese is the source of every text; the
// English catalogue is built into the program. The command line (--lang)
// wins, then the choice made in the menu, then the system locale. Qt's own
// dialogs and buttons follow through Qt's catalogues. A choice made in the
// menu is stored and takes effect at the next start.
#include <QLocale>
#include <QMenu>
#include <QString>
#include <QStringList>

class CLanguage
{
public:
    static constexpr const char* kJapanese = "ja";
    static constexpr const char* kEnglish = "en";

    // Removes "--lang CODE" or "--lang=CODE" from arrArgs (up to a "--") and
    // returns the last code given, or empty. An unknown or missing code is
    // reported in pErrors and otherwise ignored.
    static QString TakeArgument(QStringList& arrArgs, QStringList* pErrors);

    // The menu's stored choice: kJapanese, kEnglish or empty (the system's).
    static QString Stored();
    static void Store(const QString& strCode);

    // The language to show: strOption, else strStored, else the locale's
    // (Japanese for Japanese and for a locale that names no language, C or
    // POSIX; English for every other).
    static QString Choose(const QString& strOption, const QString& strStored, const QLocale& locale);

    // Installs the catalogues of strCode into the running application and
    // makes it the default locale. Returns false when the program's own
    // catalogue is missing (the texts stay Japanese).
    static bool Install(const QString& strCode);
    // Takes the installed catalogues away: the texts as written.
    static void Remove();
    // The language installed last (kJapanese before any).
    static QString Current();

    // The --lang line of the program's usage.
    static QString HelpText();

    // The menu that stores a choice: the system's, Japanese or English, each
    // named in its own language, with a note that it applies at the next start.
    static QMenu* CreateMenu(QWidget* pParent);
};
