#pragma once
// The one message at start about device strings that cannot be used (from
// --dmx or the settings), with the forms that can, and every remote input
// that cannot be (a bad or unusable --osc, a MIDI device that is not there).
// The desk goes on with the rest. However many device strings are bad, the
// message lists the first few and counts the rest, so that it always fits a
// screen; stderr names more of them and counts the rest too.
#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

class CStartupWarnings
{
    Q_DECLARE_TR_FUNCTIONS(CStartupWarnings)
public:
    // Problems the message lists; the rest are counted.
    static constexpr int kListed = 8;
    // Problems written to stderr; the rest are counted.
    static constexpr int kLogged = 100;

    // The message's text; empty when there is nothing to say.
    static QString Text(const QStringList& arrProblems, const QStringList& arrRemote = {});
    // The lines for stderr; none when there is nothing to say.
    static QStringList LogLines(const QStringList& arrProblems);
    // Shows it over the main window, modal (nothing else is worked until it
    // is closed), without waiting for it; null when there is nothing to say.
    static QMessageBox* Show(QWidget* pParent, const QStringList& arrProblems, const QStringList& arrRemote = {});

private:
    // The first nShown problems and, when more are left, a line counting them.
    static QStringList FirstAndCount(const QStringList& arrProblems, int nShown);
};
