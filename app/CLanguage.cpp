/*
 * Picks the display language and installs the matching catalogues. Choose ranks the --lang option,
 * taken out of the arguments by TakeArgument, above the setting stored from the menu, and both
 * above the system locale. Install swaps in Qt's catalogue and, for English, the program's, which
 * holds its texts. The menu only stores a choice, so Install must run before windows are built,
 * and the new language shows from the next start.
 */
#include "app/CLanguage.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace {
constexpr const char* kSettingKey = "Language";

// Japanese until Install or Remove changes it.
QString s_strCurrent = QString::fromLatin1(CLanguage::kJapanese);
QTranslator* s_pQt = nullptr;
QTranslator* s_pOwn = nullptr;

// Installing again (another language) first takes the earlier catalogues away.
void removeTranslator(QTranslator*& pTranslator)
{
    if (!pTranslator)
        return;
    QCoreApplication::removeTranslator(pTranslator);
    delete pTranslator;
    pTranslator = nullptr;
}

bool isKnown(const QString& strCode)
{
    return strCode == QLatin1String(CLanguage::kJapanese) || strCode == QLatin1String(CLanguage::kEnglish);
}

// Each call opens a fresh settings object on the same store.
QSettings settings() { return QSettings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF")); }
}  // namespace

QString CLanguage::TakeArgument(QStringList& arrArgs, QStringList* pErrors)
{
    QString strCode;
    auto bad = [pErrors](const QString& strGiven) {
        if (pErrors)
            *pErrors << QCoreApplication::translate("CLanguage", "--lang には ja か en を指定します (\"%1\" は使えません)")
                            .arg(strGiven);
    };
    for (int i = 0; i < arrArgs.size();) {
        const QString& strArg = arrArgs[i];
        // Everything after a bare -- is left alone, even a --lang.
        if (strArg == QLatin1String("--"))
            break;
        QString strValue;
        if (strArg == QLatin1String("--lang")) {
            // A --lang with no value, or followed by another option, reports an empty value and
            // only --lang itself is removed.
            if (i + 1 >= arrArgs.size() || arrArgs[i + 1].startsWith(QLatin1Char('-'))) {
                bad(QString());
                arrArgs.removeAt(i);
                // No increment: the removal already moved the next argument to index i.
                continue;
            }
            strValue = arrArgs[i + 1];
            arrArgs.remove(i, 2);
        } else if (strArg.startsWith(QLatin1String("--lang="))) {
            // Seven characters skip the "--lang=" prefix, so "--lang=en" gives "en".
            strValue = strArg.mid(7);
            arrArgs.removeAt(i);
        } else {
            ++i;
            continue;
        }
        // The last valid value wins: "--lang en --lang=ja" gives "ja". A bad value is reported but
        // keeps an earlier good one.
        if (isKnown(strValue))
            strCode = strValue;
        else
            bad(strValue);
    }
    return strCode;
}

QString CLanguage::Stored()
{
    const QString strCode = settings().value(QLatin1String(kSettingKey)).toString();
    // A missing or unknown stored value reads as empty, meaning none.
    return isKnown(strCode) ? strCode : QString();
}

void CLanguage::Store(const QString& strCode)
{
    QSettings s = settings();
    // The empty code of the "system" entry removes the key, so the locale decides again.
    if (isKnown(strCode))
        s.setValue(QLatin1String(kSettingKey), strCode);
    else
        s.remove(QLatin1String(kSettingKey));
    // Written at once, so a choice made just before quitting is not lost.
    s.sync();
}

QString CLanguage::Choose(const QString& strOption, const QString& strStored, const QLocale& locale)
{
    if (isKnown(strOption))
        return strOption;
    if (isKnown(strStored))
        return strStored;
    const QStringList arrUi = locale.uiLanguages();
    // An empty UI language list falls back to the locale's name, e.g. "ja_JP".
    const QString strFirst = arrUi.isEmpty() ? locale.name() : arrUi.first();
    // Japanese for the C locale or any ja language; every other locale, e.g. "de-DE", gets
    // English.
    if (locale.language() == QLocale::C || strFirst == QLatin1String("C") ||
        strFirst.startsWith(QLatin1String("ja")))
        return QString::fromLatin1(kJapanese);
    return QString::fromLatin1(kEnglish);
}

bool CLanguage::Install(const QString& strCode)
{
    // Any code other than en is installed as Japanese.
    const bool bEnglish = strCode == QLatin1String(kEnglish);
    QLocale::setDefault(bEnglish ? QLocale(QLocale::English, QLocale::UnitedStates)
                                 : QLocale(QLocale::Japanese, QLocale::Japan));
    s_strCurrent = QString::fromLatin1(bEnglish ? kEnglish : kJapanese);
    removeTranslator(s_pQt);
    removeTranslator(s_pOwn);

    // Qt's own texts: file dialogs, standard buttons, the edit boxes' menu.
    s_pQt = new QTranslator(QCoreApplication::instance());
    // A missing Qt catalogue is not an error: Qt's own texts just stay untranslated.
    if (s_pQt->load(QStringLiteral("qtbase_") + s_strCurrent, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(s_pQt);
    else
        removeTranslator(s_pQt);
    if (!bEnglish)
        return true;  // the program's texts are Japanese as written
    s_pOwn = new QTranslator(QCoreApplication::instance());
    if (!s_pOwn->load(QStringLiteral(":/translations/kalvo-cf_en.qm"))) {
        removeTranslator(s_pOwn);
        // False only when the English catalogue of the program fails to load.
        return false;
    }
    QCoreApplication::installTranslator(s_pOwn);
    return true;
}

void CLanguage::Remove()
{
    removeTranslator(s_pQt);
    removeTranslator(s_pOwn);
    // The default locale set by Install is left as it was.
    s_strCurrent = QString::fromLatin1(kJapanese);
}

QString CLanguage::HelpText()
{
    // Translated at each call, so it follows the language installed by then.
    return QCoreApplication::translate("CLanguage", "  --lang ja|en   表示言語 (日本語、英語)。指定がなければ「言語」メニューで\n"
                                                    "                 選んだ言語、それもなければシステムのロケール\n");
}

QString CLanguage::Current() { return s_strCurrent; }

QMenu* CLanguage::CreateMenu(QWidget* pParent)
{
    auto* pMenu = new QMenu(QCoreApplication::translate("CLanguage", "言語(&L)"), pParent);
    pMenu->setObjectName(QStringLiteral("languageMenu"));
    auto* pGroup = new QActionGroup(pMenu);
    const QString strStored = Stored();
    const struct {
        QString strText;
        const char* code;
    } choices[] = {
        {QCoreApplication::translate("CLanguage", "システムの設定に従う(&S)"), ""},
        {QStringLiteral("日本語(&J)"), kJapanese},
        {QStringLiteral("English(&E)"), kEnglish},
    };
    for (const auto& choice : choices) {
        const QString strCode = QString::fromLatin1(choice.code);
        QAction* pAction = pMenu->addAction(choice.strText);
        pAction->setObjectName(QStringLiteral("language_") + (strCode.isEmpty() ? QStringLiteral("system") : strCode));
        pAction->setCheckable(true);
        // With nothing stored, Stored is empty and the system entry is the checked one.
        pAction->setChecked(strCode == strStored);
        pGroup->addAction(pAction);
        // Only stored; the language in use is not changed now.
        QObject::connect(pAction, &QAction::triggered, pMenu, [strCode] { Store(strCode); });
    }
    pMenu->addSeparator();
    QAction* pNote = pMenu->addAction(QCoreApplication::translate("CLanguage", "次回の起動から切り替わります"));
    pNote->setEnabled(false);
    return pMenu;
}
