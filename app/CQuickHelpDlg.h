#pragma once
// The quick-help box: first light in three steps, the desk's less obvious
// controls, its keys, and a close button. Closes with its button, Enter or Esc.
#include "platform/CObject.h"

#include <QDialog>

class QLabel;
class QPushButton;

class CQuickHelpDlg : public QDialog, public CObject
{
    Q_OBJECT
public:
    enum { IDD = 146 };
    explicit CQuickHelpDlg(QWidget* pParent = nullptr);

    QPushButton* GetCloseButton() const { return m_pClose; }
    // The notes in tab order (the keys last).
    QList<QLabel*> GetNotes() const { return m_arrNotes; }

private:
    QPushButton* m_pClose;
    QList<QLabel*> m_arrNotes;
};
