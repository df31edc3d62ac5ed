#pragma once
// The quick-help box: the desk's less obvious controls in four notes, and a
// close button. Closes with its button, Enter or Esc.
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
    // The four notes in tab order.
    QList<QLabel*> GetNotes() const { return m_arrNotes; }

private:
    QPushButton* m_pClose;
    QList<QLabel*> m_arrNotes;
};
