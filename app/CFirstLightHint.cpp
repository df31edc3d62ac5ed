/*
 * Scans rows 3 down to 1. A row is up when any of its faders 1–24 is above zero, and played when
 * either lever's selected row is that row.
 */
#include "app/CFirstLightHint.h"

#include "control/CDeskControl.h"

#include <QStringList>

QString CFirstLightHint::Text(const CDeskControl& control)
{
    QStringList arrUp;  // the rows with a fader up, top row first as on the desk
    for (int nRow = 3; nRow >= 1; --nRow) {
        bool bPlayed = false;
        for (int nLever = 0; nLever < 2; ++nLever)
            bPlayed = bPlayed || control.GetSelectedRow(nLever) == nRow;
        bool bUp = false;
        for (int nChannel = 1; nChannel <= 24 && !bUp; ++nChannel)
            bUp = control.GetFader(nRow, nChannel) > 0;
        // One up row that a lever plays ends the scan with no hint, even if other up rows are
        // unplayed.
        if (bUp && bPlayed)
            return QString();
        if (bUp)
            arrUp << QString::number(nRow);
    }
    if (arrUp.isEmpty())
        return QString();
    if (arrUp.size() == 1)
        return tr("段 %1 のフェーダーが上がっていますが、その段を受け持つレバーがありません。"
                  "レバー A か B の段ボタンで %1 を選び、そのレバーを上げると明かりが出ます。")
            .arg(arrUp.first());
    // With rows 3 and 1 up and neither played, the list reads "3, 1".
    return tr("段 %1 のフェーダーが上がっていますが、それらの段を受け持つレバーがありません。"
              "レバー A か B の段ボタンで段を選び、そのレバーを上げると明かりが出ます。")
        .arg(arrUp.join(QStringLiteral(", ")));
}
