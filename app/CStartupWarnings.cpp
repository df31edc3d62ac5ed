/*
 * Builds the start-up warning about unusable DMX device strings and remote inputs. It is produced
 * as one message text, as stderr lines, and as a shown message box. FirstAndCount cuts long
 * problem lists to the first kListed problems for the box or kLogged for stderr, plus a line
 * counting the rest. The accepted device forms are pulled from CDrMXConfig's help text.
 */
#include "app/CStartupWarnings.h"

#include "drmx/CDrMXConfig.h"

#include <QMessageBox>
#include <QRegularExpression>

QStringList CStartupWarnings::FirstAndCount(const QStringList& arrProblems, int nShown)
{
    // For example, 12 problems with nShown 8 give the first 8 and a line counting 4 more; 5
    // problems give all 5 and no count line.
    QStringList arrLines = arrProblems.mid(0, nShown);
    const qsizetype nRest = arrProblems.size() - arrLines.size();
    if (nRest > 0)
        arrLines << tr("ほかに %L1 件、使えない指定があります。").arg(nRest);
    return arrLines;
}

QString CStartupWarnings::Text(const QStringList& arrProblems, const QStringList& arrRemote)
{
    QString strRemote;
    if (!arrRemote.isEmpty()) {
        strRemote = tr("次のリモート入力は使えません。それなしで続けます。") + QStringLiteral("\n\n") +
                    arrRemote.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                    tr("OSC の形式: --osc PORT または --osc ADDRESS:PORT (ADDRESS はこの機械の数字のアドレス)");
    }
    // With only remote problems, the text is just the remote part; with neither kind, it is empty,
    // which Show treats as nothing to say.
    if (arrProblems.isEmpty())
        return strRemote;
    // The forms as --help lists them, one a line without their notes: the
    // notes' columns do not survive a message box's wrapping.
    QStringList arrForms;
    static const QRegularExpression reForm(QStringLiteral("^\\s+([a-z]+://\\S+)"),
                                           QRegularExpression::MultilineOption);
    for (auto it = reForm.globalMatch(CDrMXConfig::HelpText()); it.hasNext();)
        arrForms << QStringLiteral("  ") + it.next().captured(1);
    return tr("次のDMX出力機器は使えません。ほかの機器で続けます。") + QStringLiteral("\n\n") +
           FirstAndCount(arrProblems, kListed).join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           tr("使える形式 (くわしくは kalvo-cf --help):") + QLatin1Char('\n') + arrForms.join(QLatin1Char('\n')) +
           (strRemote.isEmpty() ? QString() : QStringLiteral("\n\n") + strRemote);
}

QStringList CStartupWarnings::LogLines(const QStringList& arrProblems)
{
    return FirstAndCount(arrProblems, kLogged);
}

QMessageBox* CStartupWarnings::Show(QWidget* pParent, const QStringList& arrProblems, const QStringList& arrRemote)
{
    const QString strText = Text(arrProblems, arrRemote);
    if (strText.isEmpty())
        return nullptr;
    auto* pBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kalvo CF"), strText, QMessageBox::Ok, pParent);
    pBox->setTextFormat(Qt::PlainText);  // a bad string is shown as typed, never as markup
    // The box deletes itself when closed, so the caller need not keep the returned pointer. show,
    // not exec, is used, so this returns without waiting.
    pBox->setAttribute(Qt::WA_DeleteOnClose);
    pBox->setWindowModality(Qt::ApplicationModal);
    pBox->show();
    return pBox;
}
