#pragma once
// The edit box of the channel names and of the patch window: a multi-line box
// with centred text and a sunken frame that reports every change of its text
// to the window that hosts it (the nearest ancestor that is a CEditHost).
#include <QPlainTextEdit>
#include <QString>

class CEditHost;

class CMyEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* pParent = nullptr);

    int GetDlgCtrlID() const { return m_nCtrlId; }
    void SetDlgCtrlID(int nId) { m_nCtrlId = nId; }
    QString GetWindowText() const { return toPlainText(); }
    void SetWindowText(const QString& text) { setPlainText(text); }
    // Shows a text set from code: the host is not told, as nothing was typed.
    void ShowText(const QString& text);

    // The host that receives this box's notifications, or null.
    CEditHost* GetHost() const;

    // Channel number 1-24 for a name box, dimmer number 1-512 in the patch window.
    int m_nNumber = 0;

protected:
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    void OnTextChanged();

    int m_nCtrlId = 0;
    bool m_bQuiet = false;
};
