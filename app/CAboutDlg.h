#pragma once
// The about box: icon, program name and version, the maker's notice, OK.
// Closes with its button, Enter or Esc.
#include <QDialog>

class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 100 };
    explicit CAboutDlg(QWidget* pParent = nullptr);

    QPushButton* GetOkButton() const { return m_pOk; }

private:
    QPushButton* m_pOk;
};
