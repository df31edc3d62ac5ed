// The shipped tablet layout speaks the desk's address space: every control
// is on it once, with the value type and range the desk reads; it subscribes
// when it opens and renews its lease in time.
#include "remote/COscAddressSpace.h"
#include "remote/COscSubscriptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <lo/lo.h>

#include <set>

// Reads the layout file, checks that its opening script subscribes first and renews the
// subscription often enough, then feeds each widget's address with the top of its range through
// the desk's parser. Every widget must become a command except the refresh one, and the controls
// reached must match the desk's full set exactly once each.
TEST(OscLayoutTest, EveryDeskControlOnceWithItsValueType)
{
    // KALVO_SOURCE_DIR is joined to the path by string-literal concatenation, so the file is read
    // from the source tree, not from the build directory.
    QFile file(QStringLiteral(KALVO_SOURCE_DIR "/res/osc/kalvo-cf.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // A missing "content" or "widgets" key yields an empty array; the loop then finds nothing and
    // the final comparison with the expected set fails.
    const QJsonArray widgets = doc.object().value("content").toObject().value("widgets").toArray();

    const QString strOnCreate = doc.object().value("content").toObject().value("onCreate").toString();
    EXPECT_TRUE(strOnCreate.startsWith("send('/kalvo/subscribe')")) << strOnCreate.toStdString();
    const QRegularExpressionMatch renew =
        QRegularExpression(R"(setInterval\('\w+', \(\) => \{ send\('/kalvo/subscribe'\) \}, (\d+)\))").match(strOnCreate);
    ASSERT_TRUE(renew.hasMatch()) << strOnCreate.toStdString();
    const auto lease = std::chrono::duration_cast<std::chrono::milliseconds>(COscSubscriptions::kLease).count();
    // Twice the renewal interval must fit in the lease. If the lease were 60 s, an interval of
    // 30000 ms would pass and 31000 ms would fail.
    EXPECT_LE(renew.captured(1).toLongLong() * 2, lease) << "one lost renewal must not end the lease";

    // A multiset, so a control placed on two widgets is counted twice and the final equality
    // fails.
    std::multiset<int> keys;
    for (const QJsonValue& value : widgets) {
        const QJsonObject w = value.toObject();
        const QByteArray address = w.value("address").toString().toLatin1();
        // Widgets without an address, such as panels or labels, send nothing and are skipped.
        if (address.isEmpty())
            continue;
        SCOPED_TRACE(address.constData());
        // The top of the widget's range, sent with its type tag, is what the desk takes.
        const QJsonObject range = w.value("range").toObject();
        // With no range the top is 1, as for a button. Taking the larger of min and max also
        // handles a reversed range: min 255, max 0 gives 255.
        const double fTop = range.isEmpty() ? 1 : std::max(range.value("min").toDouble(), range.value("max").toDouble());
        const QString strTags = w.value("typeTags").toString();
        lo_arg arg{};
        // Any type tag other than exactly "f", an empty one included, is sent as an int.
        char szTypes[2] = {strTags == "f" ? 'f' : 'i', '\0'};
        if (szTypes[0] == 'f')
            arg.f = static_cast<float>(fTop);
        else
            arg.i = static_cast<int32_t>(fTop);
        lo_arg* args[] = {&arg};
        const COscRequest req = COscAddressSpace::Parse(address.constData(), szTypes, args, 1);
        // Refresh carries no command and adds no key to the count.
        if (address == "/kalvo/refresh") {
            EXPECT_EQ(req.m_nKind, COscRequest::REFRESH);
            continue;
        }
        ASSERT_EQ(req.m_nKind, COscRequest::COMMAND);
        keys.insert(req.m_command.m_control.Key());
        const auto kind = req.m_command.m_control.m_nKind;
        // Each level control must read its range's top back as 255.
        if (kind == CRemoteControl::FADER || kind == CRemoteControl::LEVER || kind == CRemoteControl::MASTER) {
            EXPECT_EQ(req.m_command.m_nValue, 255) << "a level's range ends at 255, sent as an int";
        }
        // The fade time's top must read back as 999, the largest value the fade-time address
        // yields.
        if (kind == CRemoteControl::FADE_TIME) {
            EXPECT_EQ(req.m_command.m_nValue, 999);
        }
        // A row selector's choices, taken from the widget's "values" object, must be exactly rows
        // 0 to 3.
        if (kind == CRemoteControl::LEVER_ROW) {
            std::set<int> rows;
            for (const QJsonValue& v : w.value("values").toObject())
                rows.insert(v.toInt());
            EXPECT_EQ(rows, (std::set<int>{0, 1, 2, 3}));
        }
    }
    // The full set: 3 × 24 faders, a lever and a row selector for each of the two levers, and five
    // single controls, which is 81 keys. Refresh is not among them.
    std::multiset<int> expected;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 24; ++c)
            expected.insert(CRemoteControl::Fader(r, c).Key());
    for (int n = 0; n <= 1; ++n) {
        expected.insert(CRemoteControl::Lever(n).Key());
        expected.insert(CRemoteControl::LeverRow(n).Key());
    }
    for (auto kind : {CRemoteControl::LINK, CRemoteControl::MASTER, CRemoteControl::BLACKOUT, CRemoteControl::GO,
                      CRemoteControl::FADE_TIME})
        expected.insert(CRemoteControl::Of(kind).Key());
    EXPECT_EQ(keys, expected);
}
