/*
 * Turns configured device strings into checked Device values and then into backends. Parse checks
 * one string on its own. Refusals runs Parse over a whole list and adds the checks that need the
 * whole list (a single loopback entry, the universe limit) or the disk (a USB Pro port). Apply
 * takes those refusals, parses each string again, and builds a backend for every string that was
 * kept, giving each the first universe of its place. Refusals and Apply count universes the same
 * way, so a message and the actual output agree on where each string lands.
 */
#include "drmx/CDrMXConfig.h"

#include "drmx/CArtNetBackend.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "drmx/COlaBackend.h"
#include "drmx/CSacnBackend.h"
#include "drmx/CUsbProBackend.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <algorithm>

#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr int kMaxLoopbackDevices = 64;

// The list last given to Apply; the mutex lets Applied read it from any thread.
QMutex g_appliedMutex;
QStringList g_applied;

// Digits only (no sign, no spaces), within [lo, hi].
bool number(const QString& s, long long lo, long long hi, long long& value)
{
    // At most 12 digits, so toLongLong cannot overflow before the range check: 999999999999 still
    // fits a long long. An empty text is refused.
    if (s.isEmpty() || s.size() > 12)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    // Leading zeros are accepted: "007" gives 7.
    value = s.toLongLong();
    return value >= lo && value <= hi;
}

bool hostName(const QString& s)
{
    // 253 characters is the longest DNS name. Only ASCII letters, digits, dots and hyphens pass;
    // isLetterOrNumber alone would also let non-ASCII letters through. The labels between the dots
    // are not checked further.
    if (s.isEmpty() || s.size() > 253)
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-')
            return false;
    return true;
}

// "HOST[:PORT]"; an empty text is allowed only when emptyOk.
bool hostAndPort(const QString& s, std::uint16_t defaultPort, std::string& host, std::uint16_t& port,
                 QString& why)
{
    QString h = s;
    port = defaultPort;
    // The last colon splits off the port. "host:" has an empty port and is refused, and "a:b:80"
    // leaves "a:b", which hostName refuses. Without a colon the default port stays.
    const int colon = s.lastIndexOf(u':');
    if (colon >= 0) {
        long long p = 0;
        if (!number(s.mid(colon + 1), 1, 65535, p)) {
            why = QCoreApplication::translate("CDrMXConfig", "ポート番号は 1〜65535 です");
            return false;
        }
        port = static_cast<std::uint16_t>(p);
        h = s.left(colon);
    }
    // This also refuses an empty host, as in ":6454".
    if (!hostName(h)) {
        why = QCoreApplication::translate("CDrMXConfig", "ホスト名またはIPv4アドレスがありません");
        return false;
    }
    // Digits and dots only: an address, which must then be a whole IPv4 one
    // (a name never looks like this, and a resolver would take "1.2.3.400" apart).
    if (std::all_of(h.begin(), h.end(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); })) {
        in_addr addr{};
        if (inet_pton(AF_INET, h.toLatin1().constData(), &addr) != 1) {
            why = QCoreApplication::translate("CDrMXConfig", "IPv4アドレスが正しくありません");
            return false;
        }
    }
    host = h.toStdString();
    return true;
}

// "key=value" pairs after '?', each key at most once and one of the allowed ones.
bool query(const QString& s, const QStringList& allowed, QMap<QString, QString>& out, QString& why)
{
    if (s.isEmpty())
        return true;
    // An empty pair, as after a trailing '&', has no '=' and is refused like an unknown key; a
    // repeated key is refused too.
    for (const QString& pair : s.split(u'&')) {
        const int eq = pair.indexOf(u'=');
        const QString key = eq < 0 ? pair : pair.left(eq);
        if (eq < 0 || !allowed.contains(key) || out.contains(key)) {
            why = QCoreApplication::translate("CDrMXConfig", "使えるオプションは %1 です").arg(allowed.join(QStringLiteral(", ")));
            return false;
        }
        // The value is everything after the first '='. It may be empty, and the caller's range
        // check then refuses it.
        out.insert(key, pair.mid(eq + 1));
    }
    return true;
}

QString refusedText(const QString& text, const QString& reason)
{
    // Every refusal names the string as Quote shows it, followed by the reason.
    return QCoreApplication::translate("CDrMXConfig", "DMX機器の指定 %1 は使えません: %2")
        .arg(CDrMXConfig::Quote(text), reason);
}

// A port that can never carry a widget: missing, or not a terminal. A
// terminal may lack a sysfs entry (pseudo-terminals); a device that has one
// must belong to the tty class.
QString portProblem(const std::string& path)
{
    // stat follows symbolic links, so a link such as one under /dev/serial is judged by the device
    // it points to.
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return QCoreApplication::translate("CDrMXConfig", "そのポートはありません");
    if (!S_ISCHR(st.st_mode))
        return QCoreApplication::translate("CDrMXConfig", "シリアルポートではありません");
    // sysfs names each character device by its major and minor numbers, and its subsystem link
    // ends in the class name.
    const std::string sys = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    char buf[PATH_MAX];
    // When the entry or its subsystem link cannot be resolved, the port is not refused: only a
    // known class other than tty is.
    if (access(sys.c_str(), F_OK) == 0 && realpath((sys + "/subsystem").c_str(), buf)) {
        const std::string cls(buf);
        if (cls.substr(cls.find_last_of('/') + 1) != "tty")
            return QCoreApplication::translate("CDrMXConfig", "シリアルポートではありません");
    }
    // An empty text means no problem was found.
    return {};
}

}  // namespace

QString CDrMXConfig::Quote(const QString& text)
{
    // Example: a 100-character text is shown as its first 80 characters and an ellipsis.
    QString shown = text.left(QUOTE_LIMIT);
    // Do not cut a character in two.
    if (shown.size() == QUOTE_LIMIT && text.size() > QUOTE_LIMIT && shown.back().isHighSurrogate())
        shown.chop(1);
    // Format characters are replaced along with control ones, so an invisible character in the
    // string still shows in the message.
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar(QChar::ReplacementCharacter);
    // The ellipsis is added whenever anything was left out, including a dropped half pair.
    return QStringLiteral("\"%1%2\"").arg(shown, text.size() > shown.size() ? QStringLiteral("…") : QString());
}

bool CDrMXConfig::Parse(const QString& text, Device& device, QString& error)
{
    // Surrounding spaces are ignored for parsing, but the message quotes the text as given.
    const QString s = text.trimmed();
    QString why;
    auto fail = [&](const QString& reason) {
        error = refusedText(text, reason);
        return false;
    };
    // sep is -1 without "://" and 0 when the scheme is empty, as in "://x"; both are refused.
    const int sep = s.indexOf(QStringLiteral("://"));
    if (sep <= 0)
        return fail(QCoreApplication::translate("CDrMXConfig", "種類がありません (artnet://, sacn://, usbpro://, ola://, loopback://)"));
    // Only the scheme is case-insensitive; the rest keeps its case.
    const QString scheme = s.left(sep).toLower();
    QString rest = s.mid(sep + 3);
    Device d;
    QString options;
    // The first '?' starts the options. A bare '?' leaves options empty but q at 0 or more, which
    // the kinds without options still refuse.
    const int q = rest.indexOf(u'?');
    if (q >= 0) {
        options = rest.mid(q + 1);
        rest = rest.left(q);
    }
    QMap<QString, QString> opts;

    if (scheme == QLatin1String("artnet")) {
        d.kind = Kind::ArtNet;
        const int slash = rest.indexOf(u'/');
        long long pa = 0;
        if (slash < 0)
            return fail(QCoreApplication::translate("CDrMXConfig", "artnet://ホスト[:ポート]/ポートアドレス の形で指定します"));
        if (!hostAndPort(rest.left(slash), 6454, d.host, d.port, why))
            return fail(why);
        // 32767 is the largest 15-bit Port-Address.
        if (!number(rest.mid(slash + 1), 0, 32767, pa))
            return fail(QCoreApplication::translate("CDrMXConfig", "ポートアドレスは 0〜32767 です"));
        d.universe = static_cast<int>(pa);
        if (!options.isEmpty() || q >= 0)
            return fail(QCoreApplication::translate("CDrMXConfig", "オプションはありません"));
    } else if (scheme == QLatin1String("sacn")) {
        d.kind = Kind::Sacn;
        const int slash = rest.indexOf(u'/');
        long long universe = 0;
        if (slash < 0)
            return fail(QCoreApplication::translate("CDrMXConfig", "sacn://[ホスト[:ポート]]/ユニバース の形で指定します"));
        d.port = 5568;
        if (slash > 0 && !hostAndPort(rest.left(slash), 5568, d.host, d.port, why))
            return fail(why);
        if (!number(rest.mid(slash + 1), 1, 63999, universe))
            return fail(QCoreApplication::translate("CDrMXConfig", "ユニバースは 1〜63999 です"));
        d.universe = static_cast<int>(universe);
        // Without options, the priority keeps the Device default of 100.
        if (!query(options, {QStringLiteral("priority")}, opts, why))
            return fail(why);
        if (opts.contains(QStringLiteral("priority"))) {
            long long priority = 0;
            if (!number(opts.value(QStringLiteral("priority")), 0, 200, priority))
                return fail(QCoreApplication::translate("CDrMXConfig", "priority は 0〜200 です"));
            d.priority = static_cast<int>(priority);
        }
    } else if (scheme == QLatin1String("usbpro")) {
        d.kind = Kind::UsbPro;
        if (q >= 0)
            return fail(QCoreApplication::translate("CDrMXConfig", "オプションはありません"));
        // "auto" in any case leaves the path empty, and the USB Pro backend is handed it as it is.
        if (rest.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
            d.path.clear();
        else if (rest.startsWith(u'/') && rest.size() > 1 && !rest.contains(QChar(0)))
            d.path = rest.toStdString();
        else
            return fail(QCoreApplication::translate("CDrMXConfig", "usbpro://auto か usbpro:///dev/... の形で指定します"));
    } else if (scheme == QLatin1String("ola")) {
        d.kind = Kind::Ola;
        long long universe = 0;
        // The upper bound is the largest 32-bit int, so the cast below cannot overflow.
        if (!number(rest, 0, 2147483647, universe))
            return fail(QCoreApplication::translate("CDrMXConfig", "ola://ユニバース (0〜2147483647) の形で指定します"));
        d.universe = static_cast<int>(universe);
        if (!query(options, {QStringLiteral("input")}, opts, why))
            return fail(why);
        if (opts.contains(QStringLiteral("input"))) {
            long long input = 0;
            if (!number(opts.value(QStringLiteral("input")), 0, 2147483647, input))
                return fail(QCoreApplication::translate("CDrMXConfig", "input は 0〜2147483647 です"));
            // An input equal to the output universe is refused, since the device would read back
            // its own output.
            if (input == universe)
                return fail(QCoreApplication::translate("CDrMXConfig", "入力を出力と同じユニバースにすると自分の出力を読み返します"));
            // When the option is absent, input stays -1, meaning none.
            d.input = input;
        }
    } else if (scheme == QLatin1String("loopback")) {
        d.kind = Kind::Loopback;
        long long count = 1;
        if (q >= 0)
            return fail(QCoreApplication::translate("CDrMXConfig", "オプションはありません"));
        if (!rest.isEmpty() && !number(rest, 1, kMaxLoopbackDevices, count))
            return fail(QCoreApplication::translate("CDrMXConfig", "台数は 1〜%1 です").arg(kMaxLoopbackDevices));
        d.count = static_cast<int>(count);
    } else {
        return fail(QCoreApplication::translate("CDrMXConfig", "種類 \"%1\" はありません (artnet, sacn, usbpro, ola, loopback)").arg(scheme));
    }
    // The caller's device is written only on success; every failure leaves it as it was.
    device = d;
    return true;
}

std::shared_ptr<CDrMXBackend> CDrMXConfig::CreateBackend(const Device& d, int nConfigIndex)
{
    // The loopback backend takes none of the fields; Apply hands its device count to the loopback
    // bus instead.
    switch (d.kind) {
    case Kind::ArtNet:
        return std::make_shared<CArtNetBackend>(nConfigIndex, d.host, d.port, d.universe);
    case Kind::Sacn:
        return std::make_shared<CSacnBackend>(nConfigIndex, d.host, d.port, d.universe, d.priority);
    case Kind::UsbPro:
        return std::make_shared<CUsbProBackend>(nConfigIndex, d.path);
    case Kind::Ola:
        return std::make_shared<COlaBackend>(nConfigIndex, static_cast<unsigned>(d.universe), d.input);
    case Kind::Loopback:
        return std::make_shared<CLoopbackBackend>();
    }
    // Reached only for a kind outside the enum.
    return nullptr;
}

QList<CDrMXConfig::Refusal> CDrMXConfig::Refusals(const QStringList& devices)
{
    QList<Refusal> refused;
    bool loopback = false;
    int universe = 0;
    for (int i = 0; i < devices.size(); ++i) {
        Device d;
        QString error;
        int places = 1;
        // Comparing against before at the end of the loop tells whether any branch refused this
        // string.
        const auto before = refused.size();
        if (!Parse(devices[i], d, error)) {
            refused.push_back({i, error});
        } else if (d.kind == Kind::Loopback && loopback) {
            // One simulated bus: a second entry would list the same devices again.
            refused.push_back({i, refusedText(devices[i], QCoreApplication::translate("CDrMXConfig",
                                                                                      "loopback:// は一つだけです"))});
        } else {
            if (d.kind == Kind::Loopback) {
                loopback = true;
                places = d.count;
            }
            const QString port = d.kind == Kind::UsbPro && !d.path.empty() ? portProblem(d.path) : QString();
            if (!port.isEmpty())
                refused.push_back({i, refusedText(devices[i], port)});
            else if (universe + places > MAX_UNIVERSES)
                refused.push_back(
                    {i, refusedText(devices[i], QCoreApplication::translate(
                                                    "CDrMXConfig", "出力できるのは %1 ユニバース (ディマー %2 まで) です")
                                                    .arg(MAX_UNIVERSES)
                                                    .arg(MAX_UNIVERSES * 512))});
        }
        // A refused string keeps one universe, as a gap.
        universe += refused.size() > before ? 1 : places;
    }
    return refused;
}

QStringList CDrMXConfig::Check(const QStringList& devices)
{
    QStringList errors;
    for (const Refusal& r : Refusals(devices))
        errors << r.strMessage;
    return errors;
}

QStringList CDrMXConfig::Apply(const QStringList& devices)
{
    // The skip set comes from the same refusals Check reports, so Apply builds no backend for a
    // string Check refused.
    const QList<Refusal> refused = Refusals(devices);
    QStringList errors;
    QSet<int> skip;
    for (const Refusal& r : refused) {
        errors << r.strMessage;
        skip.insert(r.nIndex);
    }
    std::vector<std::shared_ptr<CDrMXBackend>> backends;
    int universe = 0;
    for (int i = 0; i < devices.size(); ++i) {
        Device d;
        QString error;
        // Each string is parsed again to rebuild its Device; a refused one is skipped below, so a
        // failed parse is never used.
        const bool parsed = Parse(devices[i], d, error);
        // For a refused string places does not matter: the gap below takes one universe, as in
        // Refusals.
        const int places = parsed && d.kind == Kind::Loopback ? d.count : 1;
        if (!skip.contains(i)) {
            // The bus gets its device count before its backend is made.
            if (d.kind == Kind::Loopback)
                CLoopbackBus::Instance().SetDeviceCount(d.count);
            // The index is the string's place in the whole list, refused strings included.
            auto backend = CreateBackend(d, i);
            backend->SetLabel(devices[i].trimmed().toStdString());
            backend->SetFirstUniverse(universe);
            backends.push_back(std::move(backend));
        }
        // A refused string keeps its universe, as a gap.
        universe += skip.contains(i) ? 1 : places;
    }
    // A list where every string was refused leaves the registry with no backends.
    CDrMXRegistry::Instance().SetBackends(std::move(backends));
    // The list is recorded after the swap, so Applied can briefly return the previous list while
    // the new backends are already set.
    QMutexLocker lock(&g_appliedMutex);
    // The whole list is recorded, refused strings included.
    g_applied = devices;
    return errors;
}

QStringList CDrMXConfig::Applied()
{
    QMutexLocker lock(&g_appliedMutex);
    return g_applied;
}

QStringList CDrMXConfig::TakeDeviceArguments(QStringList& arguments, QStringList* errors)
{
    QStringList devices;
    const QString option = QStringLiteral("--dmx");
    const QString prefix = QStringLiteral("--dmx=");
    // The arguments that stay are gathered in one pass: taking each option
    // out where it stands would move the rest of the list once per option.
    QStringList kept;
    // arguments[0], the program, is kept and never read as an option.
    qsizetype i = 0;
    if (!arguments.isEmpty())
        kept << arguments[i++];
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--"))
            break;  // what follows is not an option
        if (a == option) {
            // A trailing --dmx with nothing after it is dropped; its message is added only when
            // errors is not null.
            if (i + 1 < arguments.size())
                devices << arguments[++i];
            else if (errors)
                *errors << QCoreApplication::translate("CDrMXConfig", "--dmx の後にDMX機器の指定がありません");
        } else if (a.startsWith(prefix)) {
            // "--dmx=" alone yields an empty device string, which Parse refuses later.
            devices << a.mid(prefix.size());
        } else {
            kept << a;
        }
    }
    // After a break, i is at "--", so it and everything after it are kept; otherwise mid returns
    // nothing.
    kept += arguments.mid(i);
    arguments = kept;
    // Options only add to each other: once any --dmx is given, the stored list is not consulted.
    if (devices.isEmpty())
        devices = StoredDevices();
    if (devices.isEmpty())
        devices << QString::fromLatin1(DEFAULT_DEVICE);
    return devices;
}

QStringList CDrMXConfig::StoredDevices()
{
    // Reading and writing use the same organisation and application names, so both reach the same
    // store.
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    settings.beginGroup(QString::fromLatin1(SETTINGS_GROUP));
    QStringList list = settings.value(QString::fromLatin1(SETTINGS_KEY)).toStringList();
    // Empty entries are dropped, so a stored list of only empty strings counts as none and the
    // default applies.
    list.removeAll(QString());
    return list;
}

void CDrMXConfig::StoreDevices(const QStringList& devices)
{
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    settings.beginGroup(QString::fromLatin1(SETTINGS_GROUP));
    settings.setValue(QString::fromLatin1(SETTINGS_KEY), devices);
    // sync writes the change out now rather than when the QSettings object is destroyed.
    settings.sync();
}

QString CDrMXConfig::HelpText()
{
    // The ranges shown are the ones Parse checks: Port-Address 0-32767, sACN universe 1-63999,
    // priority 0-200, input 0-2147483647.
    return QCoreApplication::translate("CDrMXConfig",
        "  --dmx DEVICE   DMX出力機器 (くり返し指定できます。順に機器0, 1, ... となり、\n"
        "                 機器0がディマー1〜512を受け持ちます)。指定がなければ\n"
        "                 「DMX出力設定」で保存した一覧、それもなければ usbpro://auto。\n"
        "      artnet://HOST[:PORT]/PORTADDRESS    Art-Net ノードへユニキャスト\n"
        "                                          (PORT 既定 6454, PORTADDRESS 0〜32767)\n"
        "      sacn://[HOST[:PORT]]/UNIVERSE[?priority=N]\n"
        "                                          sACN (E1.31)。HOST なしはマルチキャスト\n"
        "                                          (PORT 既定 5568, UNIVERSE 1〜63999, N 0〜200 既定 100)\n"
        "      usbpro://auto                       DMX USB Pro を自動検出\n"
        "      usbpro:///dev/ttyUSB0               そのシリアルポートの DMX USB Pro\n"
        "      ola://UNIVERSE[?input=UNIVERSE]     起動中の OLA (olad) のユニバース\n"
        "      loopback://[N]                      試験用の仮想機器 N 台 (既定 1)\n");
}
