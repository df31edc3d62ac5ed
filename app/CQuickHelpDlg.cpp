/*
 * Builds a fixed-size help dialog laid out in dialog units. It holds five note labels from a
 * table, a sixth label with the desk keys' help text, and a default close button that accepts the
 * dialog. Every position and size is converted through CDialogUnits from the dialog's own font, so
 * the layout scales with that font.
 */
#include "app/CQuickHelpDlg.h"

#include "app/CDialogUnits.h"
#include "control/CDeskKeys.h"

#include <QLabel>
#include <QPushButton>

CQuickHelpDlg::CQuickHelpDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // The font is set before CDialogUnits is built from it, because every size below is converted
    // using measurements of this font.
    QFont font;
    font.setFamilies({QStringLiteral("MS Shell Dlg"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(8);
    setFont(font);
    const CDialogUnits du(font);

    setWindowTitle(tr("クイックヘルプ"));
    // First light on top, then the desk's less obvious controls; below them
    // the desk's keys and the close button.
    setFixedSize(du.ToPixels(226, 326));

    m_pClose = new QPushButton(tr("閉じる"), this);
    m_pClose->setObjectName(QStringLiteral("1"));
    m_pClose->setGeometry(du.ToPixels(161, 303, 50, 14));
    // As the default button, it is what Enter activates, accepting the dialog.
    m_pClose->setDefault(true);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);

    struct Note {
        int x, y, cx, cy;
        const char* text;
    };
    // In tab order; the save note sits below the level-display note on screen.
    const Note notes[] = {
        {23, 10, 176, 36,
         QT_TRANSLATE_NOOP("CQuickHelpDlg", "[はじめての明かり（3 ステップ）]\n1. ある段（1・2・3）のフェーダーを上げる\n2. レバー A の段ボタンでその段を選ぶ\n3. レバー A を上げる（レバー B なら下げる）")},
        {23, 50, 176, 33,
         QT_TRANSLATE_NOOP("CQuickHelpDlg", "[チャンネルフェーダー]\nレベル調整中にマウスカーソルを同段の他チャンネルのフェーダーに重ねることで複数チャンネルを同時に調整できる")},
        {23, 87, 176, 24, QT_TRANSLATE_NOOP("CQuickHelpDlg", "[クロスフェーダー]\nダブルクリックまたは[F1]キーで連動／非連動切換")},
        {23, 177, 176, 43, QT_TRANSLATE_NOOP("CQuickHelpDlg", "[保存・読み込み]\n・パッチ\n・チャンネル名称\n・各段のフェーダー位置\nが保存・読み込みされる")},
        {23, 115, 176, 58,
         QT_TRANSLATE_NOOP("CQuickHelpDlg", "[レベル表示]\n上の表示は各チャンネルのレベル（%）：「--」は 0、「FF」は全開（100%）。\n各段左右にある数字ランプ（［１］or［２］or［３］＝状態によって色が変わる所）を押している間、その段のフェーダーの値が数字で表示される")},
    };
    for (const Note& note : notes) {
        auto* pLabel = new QLabel(tr(note.text), this);
        // Plain text, so the brackets and symbols in the notes are never read as markup.
        pLabel->setTextFormat(Qt::PlainText);
        pLabel->setWordWrap(true);
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setGeometry(du.ToPixels(note.x, note.y, note.cx, note.cy));
        m_arrNotes.append(pLabel);
    }
    // The keys note is built from CDeskKeys::HelpText, so it lists what that class reports. It is
    // appended last, making it the last note in GetNotes.
    auto* pKeys = new QLabel(tr("[キー（デスク操作中）]") + QStringLiteral("\n") + CDeskKeys::HelpText(), this);
    pKeys->setTextFormat(Qt::PlainText);
    pKeys->setWordWrap(true);
    pKeys->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pKeys->setGeometry(du.ToPixels(23, 224, 176, 74));
    m_arrNotes.append(pKeys);
    m_pClose->setFocus();
}
