#include "desk/CMyEdit.h"

#include "desk/CEditHost.h"
#include "desk/TextToInt.h"

#include <QFocusEvent>
#include <QTextOption>

CMyEdit::CMyEdit(QWidget* pParent) : QPlainTextEdit(pParent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // Long names wrap inside the box; there is no sideways scrolling.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &CMyEdit::OnTextChanged);
}

CEditHost* CMyEdit::GetHost() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<CEditHost*>(w))
            return host;
    }
    return nullptr;
}

void CMyEdit::OnTextChanged()
{
    CEditHost* host = GetHost();
    if (!host)
        return;
    if (host->IsPatchView())
        host->OnPatchEditChange(this);
    else
        host->OnNameEdited(this);
}

void CMyEdit::focusOutEvent(QFocusEvent* pEvent)
{
    // In the patch window a box holds a channel number: show what will be
    // used, and an empty box for "none".
    CEditHost* host = GetHost();
    if (host && host->IsPatchView()) {
        const int n = TextToInt(GetWindowText());
        const QString text = n != 0 ? QString::number(n) : QString();
        if (text != GetWindowText())
            SetWindowText(text);
    }
    QPlainTextEdit::focusOutEvent(pEvent);
}
