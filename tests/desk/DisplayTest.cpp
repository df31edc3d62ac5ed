// Level texts, the channel display's hand-over to the output, the name field
// and its edit box, and the text-to-number rule.
#include "DeskFixture.h"
#include "desk/CChanLvDisp.h"
#include "desk/CChanNameDisp.h"
#include "desk/CEditHost.h"
#include "desk/CMyEdit.h"
#include "desk/TextToInt.h"
#include "output/COutChan.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <climits>
#include <vector>

namespace {

// Gives a level display the channel strip's settings: black background, green text, font size 140,
// "--" for a zero value and a "0%d" format for one-digit values. The plain display in
// TextsForBothLooks keeps its defaults, so the two columns of the table differ only by these
// settings.
void ChannelLook(CLvDisp& d)
{
    d.SetBkColor(RGB(0, 0, 0));
    d.SetTextColor(RGB(127, 255, 0));
    d.SetFontSize(140);
    d.SetZeroText(QStringLiteral("--"));
    d.SetSmallFormat(QStringLiteral("0%d"));
}

TEST(LevelDisplayTest, TextsForBothLooks)
{
    CLvDisp plain;
    CChanLvDisp chan;
    ChannelLook(chan);
    struct Case
    {
        int level;
        const char* channel;
        const char* plain;
    };
    // The expected texts follow level * 100 / 255, truncated. 2 gives 0, so the channel look shows
    // its zero text. 5 gives 1 and 6 gives 2, padded to "01" and "02". 26 gives 10, the first
    // two-digit value. 254 still gives 99, and only 255 shows "FF" in both looks.
    const Case cases[] = {
        {0, "--", "0"},    {1, "--", "0"},    {2, "--", "0"},    {3, "01", "1"},   {5, "01", "1"},
        {6, "02", "2"},    {25, "09", "9"},   {26, "10", "10"},  {252, "98", "98"}, {253, "99", "99"},
        {254, "99", "99"}, {255, "FF", "FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chan.GetLevelText(static_cast<BYTE>(c.level)), QString::fromLatin1(c.channel)) << c.level;
        EXPECT_EQ(plain.GetLevelText(static_cast<BYTE>(c.level)), QString::fromLatin1(c.plain)) << c.level;
    }
}

// A plain level display keeps the value for GetLevel but neither repaints nor passes it anywhere.
TEST(LevelDisplayTest, PlainSetLevelOnlyStores)
{
    CRecordingDeskView view;
    CLvDisp d;
    d.SetView(&view);
    d.SetLevel(77);
    EXPECT_EQ(d.GetLevel(), 77);
    EXPECT_TRUE(view.Invalidations().empty());
}

TEST(LevelDisplayTest, ChannelDisplayPassesAndRepaintsEvenWhenUnchanged)
{
    CRecordingDeskView view;
    view.SetScrollPosition(CPoint(30, 5));
    COutChan out;
    CChanLvDisp d;
    d.SetRect(40 * 5 + 3, 3, 40 * 5 + 37, 26);
    d.SetView(&view);
    d.SetChannel(&out);

    d.SetLevel(128);
    // Resetting the output between two equal SetLevel calls shows that the channel display sends
    // its level even when it equals the one it already holds. Each call also repaints, hence two
    // invalidations.
    out.SetLevel(0);  // someone else changed the output; the same level must be sent again
    d.SetLevel(128);
    EXPECT_EQ(out.GetLevel(), 128);
    ASSERT_EQ(view.Invalidations().size(), 2u);
    for (const auto& inv : view.Invalidations()) {
        // The display rectangle 203..237 x 3..26 is shifted by the scroll position (30, 5) into
        // client coordinates, and the repaint does not erase.
        EXPECT_EQ(inv.rect, CRect(203 - 30, 3 - 5, 237 - 30, 26 - 5));
        EXPECT_FALSE(inv.erase);
    }
}

// A window standing in for the console view or the patch view.
class Host : public QWidget, public CEditHost
{
public:
    // Records each callback with the box's number and its text, so tests can count the reports and
    // see which host received them.
    explicit Host(bool patch) : m_bPatch(patch) {}
    bool IsPatchView() const override { return m_bPatch; }
    void OnNameEdited(CMyEdit* pEdit) override { named.push_back({pEdit->m_nNumber, pEdit->GetWindowText()}); }
    void OnPatchEditChange(CMyEdit* pEdit) override { patched.push_back({pEdit->m_nNumber, pEdit->GetWindowText()}); }

    struct Call
    {
        int number;
        QString text;
    };
    std::vector<Call> named, patched;

private:
    bool m_bPatch;
};

class NameDisplayTest : public DeskTest
{
};

TEST_F(NameDisplayTest, CreateEditPlacesTheBoxWithItsId)
{
    Host view(false);
    view.resize(1190, 664);
    CChanNameDisp d;
    d.SetNumber(1);
    d.SetParentWnd(&view);
    d.CreateEdit(40, 582, 40, 79);
    CMyEdit* e = d.GetEdit();
    ASSERT_NE(e, nullptr);
    // The control ID is 2000 plus the display's number: number 1 gives 2001 here and number 24
    // gives 2024 below.
    EXPECT_EQ(e->GetDlgCtrlID(), 2001);
    EXPECT_EQ(e->m_nNumber, 1);
    EXPECT_EQ(e->parentWidget(), &view);
    EXPECT_EQ(e->geometry(), QRect(40, 582, 40, 79));
    EXPECT_EQ(e->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(e->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(e->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(e->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_TRUE(e->isVisibleTo(&view));

    // Without a parent window the box must not pop up as a window of its own.
    CChanNameDisp orphan;
    orphan.SetNumber(24);
    orphan.CreateEdit(960, 582, 40, 79);
    EXPECT_EQ(orphan.GetEdit()->GetDlgCtrlID(), 2024);
    EXPECT_FALSE(orphan.GetEdit()->isVisible());
}

TEST_F(NameDisplayTest, NameAndShownTextAreKeptApart)
{
    Host view(false);
    CChanNameDisp d;
    d.SetNumber(7);
    d.SetParentWnd(&view);
    d.CreateEdit(280, 582, 40, 79);

    // What the show file does on reading: store, then show.
    d.SetName(QStringLiteral("ホリ"));
    EXPECT_EQ(d.GetEdit()->GetWindowText(), QString());
    d.ShowName(QStringLiteral("サス"));
    EXPECT_EQ(d.GetName(), QStringLiteral("ホリ"));
    EXPECT_EQ(d.GetEdit()->GetWindowText(), QStringLiteral("サス"));
    // Nothing was typed: the view is not told (it would store the text and
    // mark the show modified).
    EXPECT_TRUE(view.named.empty());
    // Typing afterwards is reported as before.
    d.GetEdit()->moveCursor(QTextCursor::End);
    // Text inserted at the cursor counts as typing, so the host gets exactly one report carrying
    // the whole new text.
    d.GetEdit()->insertPlainText(QStringLiteral("!"));
    ASSERT_EQ(view.named.size(), 1u);
    EXPECT_EQ(view.named[0].text, QStringLiteral("サス!"));
}

// A word wider than the 40-pixel box breaks inside it: every line lies
// within the box, none shows only the middle of the word.
TEST_F(NameDisplayTest, LongWordsWrapInsideTheBox)
{
    Host view(false);
    view.resize(1190, 664);
    CChanNameDisp d;
    d.SetNumber(1);
    d.SetParentWnd(&view);
    d.CreateEdit(40, 582, 40, 79);
    view.show();
    CMyEdit* e = d.GetEdit();
    // The three texts are one long word, a long run of digits, and a long word after short ones.
    // Each is wider than the 40-pixel box.
    for (const char* text : {"ABCDEFGHIJKLMNOP", "2147483647", "Sus L ABCDEFGHIJKLMNOP"}) {
        SCOPED_TRACE(text);
        d.ShowName(QString::fromUtf8(text));
        const QTextBlock block = e->document()->firstBlock();
        // Forces layout of the first block, so that block.layout() holds lines to inspect.
        e->document()->documentLayout()->blockBoundingRect(block);  // lays the block out
        const QTextLayout* layout = block.layout();
        ASSERT_NE(layout, nullptr);
        EXPECT_GE(layout->lineCount(), 2);
        const int width = e->viewport()->width();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Each line must start at or after the viewport's left edge and end within its width.
            // A line shifted left or past the right edge would show only part of the word.
            EXPECT_GE(line.x(), 0.0) << "line " << i;
            EXPECT_LE(line.x() + line.naturalTextWidth(), width) << "line " << i;
        }
    }
}

// The selection shows only while the box has the focus; it is kept.
TEST_F(NameDisplayTest, BoxesWithoutFocusHideTheirSelection)
{
    Host view(false);
    view.resize(300, 200);
    CMyEdit box(&view);
    box.setGeometry(10, 10, 120, 80);
    QWidget other(&view);
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(150, 10, 20, 20);
    view.show();
    // The window is made active so that setFocus takes effect; the highlight colour is taken from
    // the Active palette group.
    QApplication::setActiveWindow(&view);
    box.ShowText(QStringLiteral("Front"));
    box.selectAll();
    const QColor highlight = box.palette().color(QPalette::Active, QPalette::Highlight);
    // Scans the rendered box for any pixel in exactly the highlight colour.
    auto highlighted = [&] {
        const QImage img = box.grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == highlight)
                    return true;
        return false;
    };
    box.setFocus();
    ASSERT_TRUE(box.hasFocus());
    EXPECT_TRUE(highlighted());
    other.setFocus();
    ASSERT_FALSE(box.hasFocus());
    EXPECT_FALSE(highlighted());
    // The selection is still there after the focus moved; only its painting was hidden.
    EXPECT_EQ(box.textCursor().selectedText(), QStringLiteral("Front"));
}

TEST_F(NameDisplayTest, EveryTextChangeReportsToTheRightHost)
{
    Host console(false);
    Host patch(true);
    // The patch box sits in a child of the patch host, so the host is found through its ancestors
    // and not only through the direct parent.
    QWidget inner(&patch);  // a box deeper in the patch window still finds it
    CMyEdit nameBox(&console);
    nameBox.m_nNumber = 3;
    CMyEdit patchBox(&inner);
    patchBox.m_nNumber = 511;
    // The box without a host may change its text; the asserts check that neither host records that
    // change.
    CMyEdit orphan;

    nameBox.SetWindowText(QStringLiteral("Sus L"));
    patchBox.SetWindowText(QStringLiteral("12"));
    orphan.SetWindowText(QStringLiteral("x"));

    ASSERT_EQ(console.named.size(), 1u);
    EXPECT_EQ(console.named[0].number, 3);
    EXPECT_EQ(console.named[0].text, QStringLiteral("Sus L"));
    EXPECT_TRUE(console.patched.empty());
    ASSERT_EQ(patch.patched.size(), 1u);
    EXPECT_EQ(patch.patched[0].number, 511);
    EXPECT_TRUE(patch.named.empty());
}

TEST_F(NameDisplayTest, FocusLossNormalisesOnlyInThePatchView)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // The shown text is the TextToInt value of what was typed, and a value of 0 leaves the box
    // empty. So "  +17abc" becomes 17, while both "0" and "abc" give an empty box.
    const Case cases[] = {{"  +17abc", "17"}, {"0", ""}, {"abc", ""}, {"-5", "-5"}, {"", ""}};
    for (const Case& c : cases) {
        Host patch(true);
        CMyEdit box(&patch);
        box.SetWindowText(QString::fromUtf8(c.typed));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&box, &out);
        EXPECT_EQ(box.GetWindowText(), QString::fromUtf8(c.shown)) << c.typed;
        // The empty case types nothing new into an empty box, so no report is expected for it.
        if (*c.typed) {
            ASSERT_FALSE(patch.patched.empty());
            EXPECT_EQ(patch.patched.back().text, QString::fromUtf8(c.shown)) << c.typed;
        }
    }
    // In the console view a name box keeps its text exactly, leading space included, when it loses
    // the focus.
    Host console(false);
    CMyEdit name(&console);
    name.SetWindowText(QStringLiteral(" 12 Front"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&name, &out);
    EXPECT_EQ(name.GetWindowText(), QStringLiteral(" 12 Front"));
}

TEST_F(NameDisplayTest, EditBoxMayBeDeletedByItsParentFirst)
{
    auto* view = new Host(false);
    CChanNameDisp d;
    d.SetParentWnd(view);
    d.CreateEdit(40, 582, 40, 79);
    // Deleting the host window also deletes the box it owns. The display must notice this, return
    // nullptr from GetEdit and ignore a later ShowName.
    delete view;  // the window goes first, taking the box with it
    EXPECT_EQ(d.GetEdit(), nullptr);
    d.ShowName(QStringLiteral("late"));  // no box any more: nothing happens
}

// Leading whitespace is skipped, and one sign must come right before the digits. Reading stops at
// the first non-digit, so "12abc34" gives 12. Text with no digits gives 0, and values beyond int
// are clamped to INT_MAX or INT_MIN.
TEST(TextToIntTest, Rule)
{
    struct Case
    {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {" \t\n\v\f\r42", 42},
        {"+7", 7},
        {"-7", -7},
        {"- 7", 0},
        {"+-7", 0},
        {"12abc34", 12},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToInt(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
    // Full-width digits are not digits here.
    EXPECT_EQ(TextToInt(QStringLiteral("１２")), 0);
}

}  // namespace
