#include "desk/CMyEdit.h"

#include "desk/CEditHost.h"
#include "desk/TextToInt.h"

#include <QFocusEvent>
#include <QPalette>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextOption>

CMyEdit::CMyEdit(QWidget* pParent) : QPlainTextEdit(pParent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // Long names wrap inside the box, a word wider than the box anywhere in
    // it (else the centred word would show only its middle); there is no
    // sideways scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // A box without the focus hides its selection (it is kept for when the
    // box has the focus again).
    QPalette pal = palette();
    pal.setBrush(QPalette::Inactive, QPalette::Highlight, pal.brush(QPalette::Inactive, QPalette::Base));
    pal.setBrush(QPalette::Inactive, QPalette::HighlightedText, pal.brush(QPalette::Inactive, QPalette::Text));
    setPalette(pal);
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

void CMyEdit::ShowText(const QString& text)
{
    const QScopedValueRollback<bool> quiet(m_bQuiet, true);
    setPlainText(text);
}

void CMyEdit::OnTextChanged()
{
    if (m_bQuiet)
        return;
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
        // A number longer than the box shows its first digits, not the
        // last ones the caret left in view.
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    }
    QPlainTextEdit::focusOutEvent(pEvent);
}
