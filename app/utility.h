#pragma once
// Small helpers shared by every part of the client: texts for SIP addresses,
// the login cookie, Base64URL, durations, the machine identifier, server error
// texts, screen geometry, the default audio devices, dialable digits, and the
// kana rows the directory is grouped by.

#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QNetworkReply;
class QWidget;
struct _LinphoneAddress;

class Utility : public QObject
{
    Q_OBJECT
public:
    explicit Utility(QObject* parent = nullptr);

    // Every cookie the reply sets, as "name=value;" pairs with no blank between
    // them, ready to be sent back as the Cookie header. Empty when the reply
    // sets no usable cookie.
    static QString parseCookieAndCombine(QNetworkReply* reply);
    static QString base64UrlDecode(QString const& text);
    // Text from outside (server replies, SIP headers) made fit for one log
    // line: line breaks and other control characters are written as escapes,
    // so such text can never start a line of its own.
    static QString logSafe(QString const& text);
    // A control character or a Unicode line or paragraph separator: one that
    // would break a log line or a request line.
    static bool isLineBreaking(QChar c);

    // Account server a fresh client starts with: the build's production host,
    // unless VAVEZIZ_PRODUCTION_HOST names another (a staging install, or a
    // test run that must never reach the real service).
    static QString productionServerHost();

    // Name to show for a SIP address: its display name, else its user name,
    // else "不明"; an anonymous display name shows as "非通知設定".
    static QString displayNameForAddress(_LinphoneAddress* address);
    static QString OnlyNameForAddress(_LinphoneAddress* address);
    static QString OnlyNumberForAddress(_LinphoneAddress* address);

    // "30分" -> "30", "1時間" -> "60", "2日" -> "2880"; the first number counts.
    // "0" where durationMinutes() finds no duration or one too long.
    static QString parseTimeStringToMinutes(QString text);
    // The one rule for a duration text: its first number in the first unit
    // the text holds ("分", then "時間", then "日"), in minutes; 0 when there
    // is no number or no unit; -1 when the minutes do not fit the 32-bit int
    // the service takes.
    static qint64 durationMinutes(const QString& text);
    // 32 lower-case hex digits, the same for as long as the machine is.
    static QString generateMachineIdentifier();
    static QString getFileModificationTime(QString const& path);
    static void deleteFolder(QString const& path);
    static bool isWidgetVisible(QWidget* widget);
    // Puts a window in front with the focus, shown again when minimised.
    static void bringToFront(QWidget* window);
    // Geometry of the screen under the mouse cursor, else of the primary one.
    static QRect getCurrentDeskScreen();
    static void makeEntireVisibleInScreen(QWidget* widget);
    // A window of `size` centred on `at`, moved (never resized) into the
    // available area of the screen at `at`; where it is larger than that
    // area its left and top edges stay on screen.
    static QRect centredWithinScreen(const QSize& size, const QPoint& at);
    // Japanese text for a known server error text; others unchanged.
    static QString localize(QString text);
    static QString getDefaultAudioInput();
    static QString getDefaultAudioOutput();
    // Pasted text as digits to dial: keypad letters become digits, any
    // decimal digit becomes its ASCII form, a leading "+" stays, the rest goes.
    static QString convertTextToPhoneNumber(QString text);

    // The syllabary rows: row head -> the katakana of the row, voiced and
    // semi-voiced forms included. Ordered by head, which is syllabary order.
    static const QMap<QString, QStringList> gojuonGroups;
    // Head of the row holding `character` (one katakana), or "" when none does.
    static QString gojuonRowOf(QString const& character);
    // Section heading of a directory entry: the row of the first letter of its
    // family-name reading, or the upper-cased first letter of a family name
    // that starts with printable ASCII (looked up the same way); a letter in
    // no row heads its own section.
    static QString gojuonSection(QString const& familyName, QString const& familyNameKana);
    static QString katakanaToHiragana(QString& text);
    static bool isFirstCharSymbolEnglishOrNumber(QString const& text);
};
