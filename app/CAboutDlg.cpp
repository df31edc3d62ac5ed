/*
 * Builds the fixed-size about box. The font is set first and measured into dialog units, and every
 * child is placed by converting dialog units to pixels. OK is the default button, has the focus
 * and accepts the dialog.
 */
#include "app/CAboutDlg.h"

#include "app/CDialogUnits.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(9);
    setFont(font);
    // Built from the same font that was just set, so the positions scale with the text the labels
    // draw; measuring any other font would misplace them.
    const CDialogUnits du(font);

    setWindowTitle(tr("バージョン情報 KalvoCF"));
    setFixedSize(du.ToPixels(170, 62));

    auto* pIcon = new QLabel(this);
    const QRect rcIcon = du.ToPixels(14, 14, 20, 20);
    pIcon->setGeometry(rcIcon);
    // The pixmap is asked for at the label's pixel size, so the icon is drawn at the scaled size
    // rather than its own.
    pIcon->setPixmap(QIcon(QStringLiteral(":/icons/128.png")).pixmap(rcIcon.size()));

    auto* pName = new QLabel(QStringLiteral("Kalvo [CF] for DoctorMX, Version 0.9"), this);
    pName->setTextFormat(Qt::PlainText);  // shown as written, no mnemonic
    pName->setGeometry(du.ToPixels(42, 14, 114, 8));

    auto* pNotice = new QLabel(QStringLiteral("Copyright (C) Kalvo Project"), this);
    pNotice->setTextFormat(Qt::PlainText);
    pNotice->setGeometry(du.ToPixels(42, 26, 114, 8));

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pOk->setGeometry(du.ToPixels(113, 41, 50, 14));
    // As the default button, Enter presses OK; Esc is handled by QDialog itself as reject.
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    m_pOk->setFocus();
}
