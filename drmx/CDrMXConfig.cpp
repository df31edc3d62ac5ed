#include "drmx/CDrMXConfig.h"

#include "drmx/CArtNetBackend.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "drmx/COlaBackend.h"
#include "drmx/CSacnBackend.h"
#include "drmx/CUsbProBackend.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

constexpr int kMaxLoopbackDevices = 64;

QMutex g_appliedMutex;
QStringList g_applied;

// Digits only (no sign, no spaces), within [lo, hi].
bool number(const QString& s, long long lo, long long hi, long long& value)
{
    if (s.isEmpty() || s.size() > 12)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    value = s.toLongLong();
    return value >= lo && value <= hi;
}

bool hostName(const QString& s)
{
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
    const int colon = s.lastIndexOf(u':');
    if (colon >= 0) {
        long long p = 0;
        if (!number(s.mid(colon + 1), 1, 65535, p)) {
            why = QStringLiteral("ポート番号は 1〜65535 です");
            return false;
        }
        port = static_cast<std::uint16_t>(p);
        h = s.left(colon);
    }
    if (!hostName(h)) {
        why = QStringLiteral("ホスト名またはIPv4アドレスがありません");
        return false;
    }
    host = h.toStdString();
    return true;
}

// "key=value" pairs after '?', each key at most once and one of the allowed ones.
bool query(const QString& s, const QStringList& allowed, QMap<QString, QString>& out, QString& why)
{
    if (s.isEmpty())
        return true;
    for (const QString& pair : s.split(u'&')) {
        const int eq = pair.indexOf(u'=');
        const QString key = eq < 0 ? pair : pair.left(eq);
        if (eq < 0 || !allowed.contains(key) || out.contains(key)) {
            why = QStringLiteral("使えるオプションは %1 です").arg(allowed.join(QStringLiteral(", ")));
            return false;
        }
        out.insert(key, pair.mid(eq + 1));
    }
    return true;
}

}  // namespace

bool CDrMXConfig::Parse(const QString& text, Device& device, QString& error)
{
    const QString s = text.trimmed();
    QString why;
    auto fail = [&](const QString& reason) {
        error = QStringLiteral("DMX機器の指定 \"%1\" は使えません: %2").arg(text, reason);
        return false;
    };
    const int sep = s.indexOf(QStringLiteral("://"));
    if (sep <= 0)
        return fail(QStringLiteral("種類がありません (artnet://, sacn://, usbpro://, ola://, loopback://)"));
    const QString scheme = s.left(sep).toLower();
    QString rest = s.mid(sep + 3);
    Device d;
    QString options;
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
            return fail(QStringLiteral("artnet://ホスト[:ポート]/ポートアドレス の形で指定します"));
        if (!hostAndPort(rest.left(slash), 6454, d.host, d.port, why))
            return fail(why);
        if (!number(rest.mid(slash + 1), 0, 32767, pa))
            return fail(QStringLiteral("ポートアドレスは 0〜32767 です"));
        d.universe = static_cast<int>(pa);
        if (!options.isEmpty() || q >= 0)
            return fail(QStringLiteral("オプションはありません"));
    } else if (scheme == QLatin1String("sacn")) {
        d.kind = Kind::Sacn;
        const int slash = rest.indexOf(u'/');
        long long universe = 0;
        if (slash < 0)
            return fail(QStringLiteral("sacn://[ホスト[:ポート]]/ユニバース の形で指定します"));
        d.port = 5568;
        if (slash > 0 && !hostAndPort(rest.left(slash), 5568, d.host, d.port, why))
            return fail(why);
        if (!number(rest.mid(slash + 1), 1, 63999, universe))
            return fail(QStringLiteral("ユニバースは 1〜63999 です"));
        d.universe = static_cast<int>(universe);
        if (!query(options, {QStringLiteral("priority")}, opts, why))
            return fail(why);
        if (opts.contains(QStringLiteral("priority"))) {
            long long priority = 0;
            if (!number(opts.value(QStringLiteral("priority")), 0, 200, priority))
                return fail(QStringLiteral("priority は 0〜200 です"));
            d.priority = static_cast<int>(priority);
        }
    } else if (scheme == QLatin1String("usbpro")) {
        d.kind = Kind::UsbPro;
        if (q >= 0)
            return fail(QStringLiteral("オプションはありません"));
        if (rest.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
            d.path.clear();
        else if (rest.startsWith(u'/') && rest.size() > 1 && !rest.contains(QChar(0)))
            d.path = rest.toStdString();
        else
            return fail(QStringLiteral("usbpro://auto か usbpro:///dev/... の形で指定します"));
    } else if (scheme == QLatin1String("ola")) {
        d.kind = Kind::Ola;
        long long universe = 0;
        if (!number(rest, 0, 2147483647, universe))
            return fail(QStringLiteral("ola://ユニバース (0〜2147483647) の形で指定します"));
        d.universe = static_cast<int>(universe);
        if (!query(options, {QStringLiteral("input")}, opts, why))
            return fail(why);
        if (opts.contains(QStringLiteral("input"))) {
            long long input = 0;
            if (!number(opts.value(QStringLiteral("input")), 0, 2147483647, input))
                return fail(QStringLiteral("input は 0〜2147483647 です"));
            if (input == universe)
                return fail(QStringLiteral("入力を出力と同じユニバースにすると自分の出力を読み返します"));
            d.input = input;
        }
    } else if (scheme == QLatin1String("loopback")) {
        d.kind = Kind::Loopback;
        long long count = 1;
        if (q >= 0)
            return fail(QStringLiteral("オプションはありません"));
        if (!rest.isEmpty() && !number(rest, 1, kMaxLoopbackDevices, count))
            return fail(QStringLiteral("台数は 1〜%1 です").arg(kMaxLoopbackDevices));
        d.count = static_cast<int>(count);
    } else {
        return fail(QStringLiteral("種類 \"%1\" はありません (artnet, sacn, usbpro, ola, loopback)").arg(scheme));
    }
    device = d;
    return true;
}

std::shared_ptr<CDrMXBackend> CDrMXConfig::CreateBackend(const Device& d, int nConfigIndex)
{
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
    return nullptr;
}

QStringList CDrMXConfig::Check(const QStringList& devices)
{
    QStringList errors;
    bool loopback = false;
    for (const QString& text : devices) {
        Device d;
        QString error;
        if (!Parse(text, d, error)) {
            errors << error;
        } else if (d.kind == Kind::Loopback) {
            // One simulated bus: a second entry would list the same devices again.
            if (loopback)
                errors << QStringLiteral("DMX機器の指定 \"%1\" は使えません: loopback:// は一つだけです").arg(text);
            loopback = true;
        }
    }
    return errors;
}

QStringList CDrMXConfig::Apply(const QStringList& devices)
{
    QStringList errors;
    std::vector<std::shared_ptr<CDrMXBackend>> backends;
    bool loopback = false;
    for (int i = 0; i < devices.size(); ++i) {
        Device d;
        QString error;
        if (!Parse(devices[i], d, error)) {
            errors << error;
            continue;
        }
        if (d.kind == Kind::Loopback) {
            if (loopback) {
                errors << QStringLiteral("DMX機器の指定 \"%1\" は使えません: loopback:// は一つだけです").arg(devices[i]);
                continue;
            }
            loopback = true;
            CLoopbackBus::Instance().SetDeviceCount(d.count);
        }
        auto backend = CreateBackend(d, i);
        backend->SetLabel(devices[i].trimmed().toStdString());
        backends.push_back(std::move(backend));
    }
    CDrMXRegistry::Instance().SetBackends(std::move(backends));
    QMutexLocker lock(&g_appliedMutex);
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
    for (int i = 1; i < arguments.size();) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--"))
            break;  // what follows is not an option
        if (a == option) {
            if (i + 1 < arguments.size()) {
                devices << arguments[i + 1];
                arguments.remove(i, 2);
            } else {
                if (errors)
                    *errors << QStringLiteral("--dmx の後にDMX機器の指定がありません");
                arguments.removeAt(i);
            }
            continue;
        }
        if (a.startsWith(prefix)) {
            devices << a.mid(prefix.size());
            arguments.removeAt(i);
            continue;
        }
        ++i;
    }
    if (devices.isEmpty())
        devices = StoredDevices();
    if (devices.isEmpty())
        devices << QString::fromLatin1(DEFAULT_DEVICE);
    return devices;
}

QStringList CDrMXConfig::StoredDevices()
{
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    settings.beginGroup(QString::fromLatin1(SETTINGS_GROUP));
    QStringList list = settings.value(QString::fromLatin1(SETTINGS_KEY)).toStringList();
    list.removeAll(QString());
    return list;
}

void CDrMXConfig::StoreDevices(const QStringList& devices)
{
    QSettings settings(QStringLiteral("Kalvo Project"), QStringLiteral("Kalvo CF"));
    settings.beginGroup(QString::fromLatin1(SETTINGS_GROUP));
    settings.setValue(QString::fromLatin1(SETTINGS_KEY), devices);
    settings.sync();
}

QString CDrMXConfig::HelpText()
{
    return QStringLiteral(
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
