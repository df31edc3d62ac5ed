/*
 * Builds controls from desk coordinates, packs each into a kind plus a flat index, and converts
 * them to dense keys, OSC text and display names. The factories check their ranges and return a
 * NONE control when out of range, so FromText can pass unchecked numbers straight through them.
 * For each valid control FromText(ToText()) gives the same control back, row 0 included through
 * the special case for "0".
 */
#include "remote/CRemoteControl.h"

#include <QCoreApplication>
#include <QStringList>

CRemoteControl CRemoteControl::Fader(int nRow, int nChannel)
{
    // Anything out of range gives the invalid control, -1 from the text parsers included.
    if (nRow < 1 || nRow > kRows || nChannel < 1 || nChannel > kChannels)
        return {};
    // Row-major: row 2, channel 17 gives (2-1)*24 + 17-1 = 40; Row() and Channel() undo it as
    // 40/24+1 = 2 and 40%24+1 = 17.
    return {FADER, (nRow - 1) * kChannels + nChannel - 1};
}

CRemoteControl CRemoteControl::Lever(int nLever) { return nLever == 0 || nLever == 1 ? CRemoteControl{LEVER, nLever} : CRemoteControl{}; }

CRemoteControl CRemoteControl::LeverRow(int nLever)
{
    return nLever == 0 || nLever == 1 ? CRemoteControl{LEVER_ROW, nLever} : CRemoteControl{};
}

CRemoteControl CRemoteControl::RowButton(int nLever, int nRow)
{
    // Rows 0 (OFF) to kRows are accepted, so each lever has four buttons.
    if ((nLever != 0 && nLever != 1) || nRow < 0 || nRow > kRows)
        return {};
    // Each lever owns four slots: lever B, row 2 packs as 1*4 + 2 = 6, and Row() and LeverIndex()
    // read it back with %4 and /4.
    return {ROW_BUTTON, nLever * 4 + nRow};
}

CRemoteControl CRemoteControl::Of(Kind nKind)
{
    // Relies on the enum order: only kinds from LINK to FADE_TIME pass; any other gives an invalid
    // control.
    return nKind >= LINK && nKind <= FADE_TIME ? CRemoteControl{nKind, 0} : CRemoteControl{};
}

bool CRemoteControl::IsButton() const
{
    return m_nKind == ROW_BUTTON || m_nKind == LINK || m_nKind == BLACKOUT || m_nKind == GO;
}

int CRemoteControl::Key() const
{
    // Kinds lie back to back: faders 0-71, levers 72-73, lever rows 74-75, row buttons 76-83, then
    // link, master, blackout, go and fade time 84-88, which fills kKeys (89) exactly. NONE gives
    // -1.
    constexpr int nFaders = kRows * kChannels;
    switch (m_nKind) {
    case FADER: return m_nIndex;
    case LEVER: return nFaders + m_nIndex;
    case LEVER_ROW: return nFaders + 2 + m_nIndex;
    case ROW_BUTTON: return nFaders + 4 + m_nIndex;
    case LINK:
    case MASTER:
    case BLACKOUT:
    case GO:
    case FADE_TIME: return nFaders + 12 + (m_nKind - LINK);
    case NONE: break;
    }
    return -1;
}

QString CRemoteControl::ToText() const
{
    // For kinds without a lever LeverIndex is 0, so strLever is "a" but goes unused.
    const QString strLever = LeverIndex() == 0 ? QStringLiteral("a") : QStringLiteral("b");
    switch (m_nKind) {
    case FADER: return QStringLiteral("fader/%1/%2").arg(Row()).arg(Channel());
    case LEVER: return QStringLiteral("lever/") + strLever;
    case LEVER_ROW: return QStringLiteral("lever/%1/row").arg(strLever);
    case ROW_BUTTON: return QStringLiteral("lever/%1/row/%2").arg(strLever).arg(Row());
    case LINK: return QStringLiteral("link");
    case MASTER: return QStringLiteral("master");
    case BLACKOUT: return QStringLiteral("blackout");
    case GO: return QStringLiteral("go");
    case FADE_TIME: return QStringLiteral("fadetime");
    case NONE: break;
    }
    return {};
}

namespace {

// A decimal number of at most two digits without sign or leading zero, or -1.
int smallNumber(const QString& str)
{
    // A leading zero is refused, so "0" and "07" give -1; -1 then fails the factories' range
    // checks.
    if (str.isEmpty() || str.size() > 2 || str.at(0) == QLatin1Char('0'))
        return -1;
    int n = 0;
    for (QChar c : str) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

int leverOf(const QString& str)
{
    if (str == QLatin1String("a"))
        return 0;
    if (str == QLatin1String("b"))
        return 1;
    return -1;
}

}  // namespace

CRemoteControl CRemoteControl::FromText(const QString& strText)
{
    // split always yields at least one part, so at(0) exists; an empty text is one empty part and
    // ends as an invalid control.
    const QStringList parts = strText.split(QLatin1Char('/'));
    const QString& strHead = parts.at(0);
    if (parts.size() == 1) {
        if (strHead == QLatin1String("link"))
            return Of(LINK);
        if (strHead == QLatin1String("master"))
            return Of(MASTER);
        if (strHead == QLatin1String("blackout"))
            return Of(BLACKOUT);
        if (strHead == QLatin1String("go"))
            return Of(GO);
        if (strHead == QLatin1String("fadetime"))
            return Of(FADE_TIME);
        return {};
    }
    // A fader needs exactly two numbers; "fader/4/1" reaches Fader and comes back invalid, row 4
    // being above kRows.
    if (strHead == QLatin1String("fader") && parts.size() == 3)
        return Fader(smallNumber(parts.at(1)), smallNumber(parts.at(2)));
    if (strHead == QLatin1String("lever")) {
        // A letter other than "a" or "b" gives -1, which Lever, LeverRow and RowButton all refuse.
        const int nLever = leverOf(parts.at(1));
        if (parts.size() == 2)
            return Lever(nLever);
        if (parts.at(2) != QLatin1String("row"))
            return {};
        if (parts.size() == 3)
            return LeverRow(nLever);
        // Row 0 (OFF) is the one number that may be "0".
        const int nRow = parts.size() == 4 && parts.at(3) == QLatin1String("0") ? 0 : smallNumber(parts.value(3));
        // Paths longer than four parts, such as "lever/a/row/1/x", are invalid whatever nRow came
        // to.
        return parts.size() == 4 ? RowButton(nLever, nRow) : CRemoteControl{};
    }
    return {};
}

QString CRemoteControl::DisplayName() const
{
    const QString strLever = LeverIndex() == 0 ? QStringLiteral("A") : QStringLiteral("B");
    switch (m_nKind) {
    case FADER:
        return QCoreApplication::translate("CRemoteControl", "プリセット %1 チャンネル %2").arg(Row()).arg(Channel());
    case LEVER: return QCoreApplication::translate("CRemoteControl", "レバー %1").arg(strLever);
    case LEVER_ROW: return QCoreApplication::translate("CRemoteControl", "レバー %1 の段").arg(strLever);
    case ROW_BUTTON:
        // Row 0 is the OFF button and gets a name of its own.
        if (Row() == 0)
            return QCoreApplication::translate("CRemoteControl", "レバー %1 OFF ボタン").arg(strLever);
        return QCoreApplication::translate("CRemoteControl", "レバー %1 段 %2 ボタン").arg(strLever).arg(Row());
    case LINK: return QCoreApplication::translate("CRemoteControl", "リンク");
    case MASTER: return QCoreApplication::translate("CRemoteControl", "グランドマスター");
    case BLACKOUT: return QCoreApplication::translate("CRemoteControl", "ブラックアウト");
    case GO: return QCoreApplication::translate("CRemoteControl", "GO");
    case FADE_TIME: return QCoreApplication::translate("CRemoteControl", "フェードタイム");
    case NONE: break;
    }
    return {};
}
