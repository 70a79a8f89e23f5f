/*
 * Stateless helpers used across the client. They combine a reply's Set-Cookie headers into one
 * header value, name a call's peer from a linphone address, and read durations written with
 * Japanese units. They also build a machine identifier from host, machine id and hardware
 * addresses, place windows on screens, convert keypad letters and katakana for dialling and
 * address-book sections, and escape text for single-line log entries. Only the lookup tables are
 * kept between calls, built once on first use.
 */
#include "app/utility.h"

#include "app/mainwindow.h"

#include <QAudioDevice>
#include <QCryptographicHash>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMediaDevices>
#include <QNetworkCookie>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QWidget>

#include <algorithm>
#include <array>
#include <limits>
#include <linphone/api/c-address.h>

namespace {
const QString kAnonymous = QStringLiteral("anonymous");
const QString kHidden = QStringLiteral("非通知設定");
const QString kUnknown = QStringLiteral("不明");

// Text containing "anonymous" in any case, such as "Anonymous", becomes kHidden; other text is
// returned unchanged.
QString hideAnonymous(const QString& text)
{
    return text.contains(kAnonymous, Qt::CaseInsensitive) ? kHidden : text;
}

// Interfaces without a device behind them (bridges, veth pairs of containers,
// VPN tunnels, dummies) come and go with the software that made them.
bool isHardwareInterface(const QNetworkInterface& iface)
{
    // Only interfaces with a device link under /sys/class/net/<name> count.
    return QFileInfo::exists("/sys/class/net/" + iface.name() + "/device");
}
} // namespace

Utility::Utility(QObject* parent) : QObject(parent) {}

QString Utility::parseCookieAndCombine(QNetworkReply* reply)
{
    if (!reply)
        return QString();
    // Several Set-Cookie headers arrive joined by "\n"; QNetworkCookie reads
    // them all. A later cookie of the same name replaces an earlier one, and a
    // cookie the server deletes (expired) is not sent back.
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(reply->rawHeader("Set-Cookie"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QByteArray> names;
    QHash<QByteArray, QByteArray> values;
    // Headers "a=1", "b=2", "a=3" give "a=3;b=2;": a name keeps its first position and its last
    // value. An expired cookie removes the name, so a later cookie of that name goes to the end.
    for (const QNetworkCookie& c : cookies) {
        if (c.name().isEmpty())
            continue;
        if (c.expirationDate().isValid() && c.expirationDate() <= now) {
            names.removeOne(c.name());
            values.remove(c.name());
            continue;
        }
        if (!values.contains(c.name()))
            names << c.name();
        values.insert(c.name(), c.value());
    }
    // With no header, or only nameless or expired cookies, the result is "".
    if (names.isEmpty()) {
        MainWindow::log("[parseCookieAndCombine] failed", 1);
        return QString();
    }
    QByteArray combined;
    // Every pair ends with ';', the last one too, with no spaces.
    for (const QByteArray& name : names)
        combined += name + '=' + values.value(name) + ';';
    // Names only: the values are the login.
    qDebug().noquote() << "[parseCookieAndCombine] cookies:" << QString::fromUtf8(names.join(' '));
    return QString::fromUtf8(combined);
}

QString Utility::base64UrlDecode(QString const& text)
{
    QString s = text;
    // The base64url alphabet maps back to standard base64 before decoding.
    s.replace('-', '+').replace('_', '/');
    // Padding is restored to a multiple of four: a 6-character text gets "==".
    while (s.size() % 4 != 0)
        s += '=';
    return QString::fromUtf8(QByteArray::fromBase64(s.toUtf8()));
}

QString Utility::displayNameForAddress(_LinphoneAddress* address)
{
    if (!address)
        return kUnknown;
    // The display name wins and is hidden when anonymous. The username fallback is returned
    // without that check, and kUnknown is returned when both are missing.
    if (const char* name = linphone_address_get_display_name(address))
        return hideAnonymous(QString::fromUtf8(name));
    if (const char* user = linphone_address_get_username(address))
        return QString::fromUtf8(user);
    return kUnknown;
}

QString Utility::OnlyNameForAddress(_LinphoneAddress* address)
{
    if (!address)
        return kUnknown;
    const char* n = linphone_address_get_display_name(address);
    const char* u = linphone_address_get_username(address);
    const QString name = hideAnonymous(n ? QString::fromUtf8(n) : QString());
    const QString user = hideAnonymous(u ? QString::fromUtf8(u) : QString());
    // A display name equal to the username gives kUnknown. An anonymous name and username both
    // become kHidden and compare equal, so they give kUnknown too.
    if (name == user || name.isEmpty())
        return kUnknown;
    return name;
}

QString Utility::OnlyNumberForAddress(_LinphoneAddress* address)
{
    const char* u = address ? linphone_address_get_username(address) : nullptr;
    // A null address or a missing username gives "", not kUnknown.
    return hideAnonymous(u ? QString::fromUtf8(u) : QString());
}

QString Utility::parseTimeStringToMinutes(QString text)
{
    // A failed parse (-1) shows as "0".
    return QString::number(qMax<qint64>(0, durationMinutes(text)));
}

qint64 Utility::durationMinutes(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    qint64 factor = 0;
    // The first unit found, in the order 分, 時間, 日, sets the factor. The first run of digits
    // anywhere in the text is the count: "2時間" gives 120 and "3日" gives 4320.
    if (text.contains(QStringLiteral("分")))
        factor = 1;
    else if (text.contains(QStringLiteral("時間")))
        factor = 60;
    else if (text.contains(QStringLiteral("日")))
        factor = 1440;
    const QRegularExpressionMatch m = digits.match(text);
    // Text without a unit or without digits gives 0.
    if (!m.hasMatch() || factor == 0)
        return 0;
    bool ok = false;
    const int n = m.captured(0).toInt(&ok);
    // Returns -1 when the digits overflow int or the product passes INT_MAX. For 1500000日, 1500000
    // exceeds INT_MAX/1440 = 1491308, so the result is -1.
    if (!ok || n > std::numeric_limits<int>::max() / factor)
        return -1;
    return qint64(n) * factor;
}

QString Utility::generateMachineIdentifier()
{
    QString text = QSysInfo::machineHostName() + QString::fromUtf8(QSysInfo::machineUniqueId());
    QStringList addresses;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const QString hw = iface.hardwareAddress();
        if (!hw.isEmpty() && isHardwareInterface(iface))
            addresses << hw;
    }
    // Interface order follows the kernel's numbering, which changes with boot
    // order; the set of addresses does not.
    addresses.sort();
    text += addresses.join(QString());
    // Always 32 lowercase hex characters. The same host name, machine id and set of hardware
    // addresses give the same value.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Utility::getFileModificationTime(QString const& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return QString();
    // A missing path gives "". Otherwise the local time is given as year-month-day and 24-hour
    // hours:minutes:seconds.
    return info.lastModified().toLocalTime().toString("yyyy-MM-dd hh:mm:ss");
}

void Utility::deleteFolder(QString const& path)
{
    QDir dir(path);
    if (!dir.exists()) {
        qDebug().noquote() << "Directory does not exist: " + path;
        return;
    }
    // Hidden and system entries are listed too, so the folder can end up empty.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is removed as a link, never followed.
        if (entry.isDir() && !entry.isSymLink())
            deleteFolder(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    // rmdir removes only an empty folder. Any entry that could not be removed keeps the folder and
    // logs the error line.
    if (QDir().rmdir(path))
        qDebug().noquote() << "Folder deleted successfully: " + path;
    else
        qDebug() << "Error: Unable to delete the folder";
}

bool Utility::isWidgetVisible(QWidget* widget)
{
    if (!widget)
        return false;
    const QRect g = widget->geometry();
    const auto screens = QGuiApplication::screens();
    // Only geometry counts: a hidden widget whose rectangle lies on a screen is reported visible.
    return std::any_of(screens.begin(), screens.end(), [&](QScreen* s) { return s->geometry().intersects(g); });
}

void Utility::bringToFront(QWidget* window)
{
    // The window must not be null; it is dereferenced without a check.
    if (window->isMinimized())
        window->showNormal();
    window->activateWindow();
    window->raise();
}

QRect Utility::getCurrentDeskScreen()
{
    const QPoint cursor = QCursor::pos();
    // Uses the screen under the cursor, then the primary screen, then an empty rectangle when
    // there is no screen.
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->geometry().contains(cursor))
            return s->geometry();
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

QRect Utility::centredWithinScreen(const QSize& size, const QPoint& at)
{
    QRect frame(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
    // A point on no screen leaves the frame unclamped.
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // Right and bottom are clamped first, then left and top, so a frame larger than the area
        // keeps its top-left inside. A 400×300 frame centred at (100,100) starts at (-100,-50) and
        // is moved to (0,0).
        frame.moveRight(qMin(frame.right(), area.right()));
        frame.moveBottom(qMin(frame.bottom(), area.bottom()));
        frame.moveLeft(qMax(frame.left(), area.left()));
        frame.moveTop(qMax(frame.top(), area.top()));
    }
    return frame;
}

void Utility::makeEntireVisibleInScreen(QWidget* widget)
{
    if (!widget)
        return;
    const int margin = 30;
    const QRect before = widget->geometry();
    // Each overlapping screen refits the original geometry, so the last overlapping screen in the
    // list decides. Horizontal edges sit flush and vertical ones keep 30 px. A top at -10 on a
    // screen starting at 0 moves to 30.
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect screen = s->geometry();
        if (!screen.intersects(before))
            continue;
        QRect g = before;
        if (g.left() < screen.left())
            g.moveLeft(screen.left());
        else if (g.right() > screen.right())
            g.moveRight(screen.right());
        if (g.top() < screen.top() + margin)
            g.moveTop(screen.top() + margin);
        else if (g.bottom() > screen.bottom() - margin)
            g.moveBottom(screen.bottom() - margin);
        widget->setGeometry(g);
    }
}

QString Utility::localize(QString text)
{
    static const QHash<QString, QString> table = {
        {"Invalid Data", "無効なデータ"},
        {"Internal Error", "内部エラー"},
        {"Forbidden Account", "アカウントが停止されています。または、管理者ではないです"},
        {"Incorrect Email or Password", "パスワードまたはメールアドレスが正しくありません"},
        {"login failed", "サインインエラー"},
    };
    // Keys must match exactly, case included; any other text is returned unchanged.
    return table.value(text, text);
}

QString Utility::getDefaultAudioInput()
{
    return QMediaDevices::defaultAudioInput().description();
}

QString Utility::getDefaultAudioOutput()
{
    return QMediaDevices::defaultAudioOutput().description();
}

QString Utility::convertTextToPhoneNumber(QString text)
{
    // ITU E.161 letter groups, A to Z.
    static const char keypad[] = "22233344455566677778889999";
    QString out;
    // "1-800-FLOWERS" becomes "18003569377". Any digit, full-width ones included, becomes its
    // ASCII digit, and other characters are dropped. A plus survives only as the first kept
    // character: "+81 3" gives "+813" and "0+1" gives "01".
    for (const QChar c : text.toUpper()) {
        if (c.isDigit())
            out += QChar('0' + c.digitValue());
        else if (c >= 'A' && c <= 'Z')
            out += QChar(keypad[c.unicode() - 'A']);
        else if ((c == '+' || c == QChar(0xFF0B)) && out.isEmpty())
            out += '+'; // international prefix, only in front of the number
    }
    return out;
}

// Each key is its row's first katakana. Its list holds the plain, voiced and semi-voiced letters;
// small kana and the long mark are in no row.
const QMap<QString, QStringList> Utility::gojuonGroups = {
    {"ア", {"ア", "イ", "ウ", "エ", "オ"}},
    {"カ", {"カ", "キ", "ク", "ケ", "コ", "ガ", "ギ", "グ", "ゲ", "ゴ"}},
    {"サ", {"サ", "シ", "ス", "セ", "ソ", "ザ", "ジ", "ズ", "ゼ", "ゾ"}},
    {"タ", {"タ", "チ", "ツ", "テ", "ト", "ダ", "ヂ", "ヅ", "デ", "ド"}},
    {"ナ", {"ナ", "ニ", "ヌ", "ネ", "ノ"}},
    {"ハ", {"ハ", "ヒ", "フ", "ヘ", "ホ", "バ", "ビ", "ブ", "ベ", "ボ", "パ", "ピ", "プ", "ペ", "ポ"}},
    {"マ", {"マ", "ミ", "ム", "メ", "モ"}},
    {"ヤ", {"ヤ", "ユ", "ヨ"}},
    {"ラ", {"ラ", "リ", "ル", "レ", "ロ"}},
    {"ワ", {"ワ", "ヲ", "ン"}},
};

namespace {
// Row head of each letter of the katakana block (U+30A0..U+30FF), 0 for a
// letter in no row. The rows are visited in key order, taking the first that
// lists the letter; every letter is in one row at most, so this table built
// once answers the same in one step.
constexpr char16_t kKatakanaFirst = 0x30A0;
constexpr int kKatakanaCount = 0x60;

const std::array<char16_t, kKatakanaCount>& rowTable()
{
    // Only one-character entries inside the block are stored, and when a letter appears twice the
    // first key in map order keeps it.
    static const std::array<char16_t, kKatakanaCount> table = [] {
        std::array<char16_t, kKatakanaCount> rows{};
        for (auto it = Utility::gojuonGroups.constBegin(); it != Utility::gojuonGroups.constEnd(); ++it) {
            for (const QString& letter : it.value()) {
                const int slot = letter.at(0).unicode() - kKatakanaFirst;
                if (letter.size() == 1 && slot >= 0 && slot < kKatakanaCount && rows[slot] == 0)
                    rows[slot] = it.key().at(0).unicode();
            }
        }
        return rows;
    }();
    return table;
}

char16_t rowHeadOf(QChar letter)
{
    const int slot = letter.unicode() - kKatakanaFirst;
    // Characters outside the katakana block, such as hiragana, kanji or Latin letters, give 0.
    return (slot >= 0 && slot < kKatakanaCount) ? rowTable()[slot] : 0;
}
} // namespace

QString Utility::gojuonRowOf(QString const& character)
{
    // "ガ" gives "カ"; "ッ", any two-character text and "" give "".
    const char16_t head = character.size() == 1 ? rowHeadOf(character.at(0)) : 0;
    return head ? QString(QChar(head)) : QString();
}

QString Utility::gojuonSection(QString const& familyName, QString const& familyNameKana)
{
    QChar first;
    // A family name starting with printable ASCII gives its uppercased first character, so "smith"
    // gives "S" and "3M" gives "3". Otherwise the kana's row is used: "ダ" gives "タ". A kana in no
    // row, such as hiragana "た", is returned unchanged, and empty kana gives "".
    if (isFirstCharSymbolEnglishOrNumber(familyName))
        first = familyName.at(0).toUpper();
    else if (!familyNameKana.isEmpty())
        first = familyNameKana.at(0);
    else
        return QString();
    const char16_t head = rowHeadOf(first);
    return QString(head ? QChar(head) : first);
}

QString Utility::katakanaToHiragana(QString& text)
{
    QString out = text;
    // U+30A1 to U+30F6 move down 0x60 into hiragana, so "カタカナ" becomes "かたかな". Characters outside
    // that range stay, the long mark included, and the argument is not modified.
    for (QChar& c : out) {
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(c.unicode() - 0x60);
    }
    return out;
}

bool Utility::isFirstCharSymbolEnglishOrNumber(QString const& text)
{
    if (text.isEmpty())
        return false;
    const char16_t c = text.at(0).unicode();
    // The range is printable ASCII, space included; full-width Latin letters are outside it.
    return c >= 0x20 && c <= 0x7E;
}

QString Utility::productionServerHost()
{
    // A non-blank environment value, trimmed, overrides the built-in host.
    const QString configured = qEnvironmentVariable("VAVEZIZ_PRODUCTION_HOST").trimmed();
    return configured.isEmpty() ? QStringLiteral(VAVEZIZ_PRODUCTION_HOST) : configured;
}

bool Utility::isLineBreaking(QChar c)
{
    // Other_Control covers tab, line feed, carriage return and the other C0 and C1 controls. The
    // two Unicode separators are added.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QString Utility::logSafe(QString const& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (isLineBreaking(c))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
