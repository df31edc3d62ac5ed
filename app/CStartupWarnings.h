#pragma once
// The one message at start that names every device string that cannot be
// used (from --dmx or the settings), with the forms that can, and every remote
// input that cannot be (a bad or unusable --osc, a MIDI device that is not
// there). The desk goes on with the rest; the message does not hold it up.
#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

class CStartupWarnings
{
    Q_DECLARE_TR_FUNCTIONS(CStartupWarnings)
public:
    // The message's text; empty when there is nothing to say.
    static QString Text(const QStringList& arrProblems, const QStringList& arrRemote = {});
    // Shows it beside the main window, not modal; null when there is nothing to say.
    static QMessageBox* Show(QWidget* pParent, const QStringList& arrProblems, const QStringList& arrRemote = {});
};
