/*
 * Runs the application's shared helpers against tables of inputs and expected outputs. The helpers
 * cover cookie combining over a real local HTTP exchange, base64url decoding, caller names from
 * linphone addresses, duration parsing and error-text translation. They also cover phone-number
 * cleanup, kana row grouping, log escaping and window placement on the primary screen. A
 * process-wide logger is set up once before the first case and unset after the last, because the
 * helpers write to it. The cookie cases also install a message handler that records debug output
 * into a file-scope list, so both the log and the debug stream can be searched for cookie values.
 */
#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/utility.h"
#include "support/testenv.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <linphone/api/c-address.h>

namespace {
// Filled by captureDebug only while it is installed as the message handler; cookies() clears it
// before each row.
QStringList s_debugLines;
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    s_debugLines << msg;
}
} // namespace

// The shared helpers, each as a table of cases.
class TestUtility : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;

    // Serves one HTTP reply carrying the given Set-Cookie lines and returns
    // what the helper makes of the real reply.
    QString cookiesOfReply(const QStringList& setCookies)
    {
        // Listening without a port lets the system pick a free one, which is read back through
        // serverPort() for the request URL.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost))
            return "<listen failed>";
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s, setCookies] {
                // The reply waits until the blank line that ends the request headers has arrived,
                // since a request may come in several reads. peek leaves the data in place for the
                // next readyRead.
                if (!s->peek(4096).contains("\r\n\r\n"))
                    return;
                s->readAll();
                QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                for (const QString& c : setCookies)
                    reply += "Set-Cookie: " + c.toUtf8() + "\r\n";
                // Content-Length 2 matches the two-byte body {}, and Connection: close ends the
                // exchange so the client reply finishes.
                reply += "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
                s->write(reply);
                s->disconnectFromHost();
            });
        });
        QNetworkAccessManager nam;
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/api/mobile/login").arg(server.serverPort()))));
        // Waiting keeps the event loop running for both server and client. After ten seconds the
        // marker text makes the comparison fail visibly.
        if (!TestEnv::waitFor([reply] { return reply->isFinished(); }, 10000))
            return "<no reply>";
        const QString combined = Utility::parseCookieAndCombine(reply);
        // The reply is deleted only after the helper has read its cookies.
        delete reply;
        return combined;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The data directories are made first, then the logger, which is registered on MainWindow
        // so that helpers that log have somewhere to write.
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        MainWindow::setLogger(m_logger.get());
    }
    // Unsetting the logger before m_logger is destroyed leaves no pointer to a freed logger
    // registered.
    void cleanupTestCase() { MainWindow::setLogger(nullptr); }

    void cookies_data()
    {
        QTest::addColumn<QStringList>("setCookies");
        QTest::addColumn<QString>("combined");
        QTest::newRow("two cookies, attributes dropped")
            << QStringList{"A=1; Path=/; HttpOnly", "B=2"} << "A=1;B=2;";
        QTest::newRow("a single cookie is enough") << QStringList{"session=s3cr3t; Path=/; Secure"} << "session=s3cr3t;";
        QTest::newRow("every cookie is kept")
            << QStringList{"XSRF-TOKEN=x%3D; path=/", "app_session=y; httponly", "remember=z"}
            << "XSRF-TOKEN=x%3D;app_session=y;remember=z;";
        // A cookie whose expiry lies in the past is left out of the result.
        QTest::newRow("a deleted cookie is not sent back")
            << QStringList{"A=1", "B=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT"} << "A=1;";
        // A repeated name keeps its first position but takes the later value: A=3 replaces A=1
        // ahead of B.
        QTest::newRow("a later cookie of the same name wins") << QStringList{"A=1", "B=2", "A=3"} << "A=3;B=2;";
        QTest::newRow("no cookie") << QStringList{} << "";
        // A cookie with no name is not kept, which leaves the result empty.
        QTest::newRow("only a nameless cookie") << QStringList{"=orphan"} << "";
    }

    void cookies()
    {
        QFETCH(QStringList, setCookies);
        QFETCH(QString, combined);
        s_debugLines.clear();
        // The log is read before and after, so only the text this row added is searched.
        const QString logBefore = TestEnv::readLog();
        QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        const QString got = cookiesOfReply(setCookies);
        // The previous handler is restored before any check. A failing QCOMPARE returns from the
        // slot at once and would otherwise leave the capture installed.
        qInstallMessageHandler(previous);
        QCOMPARE(got, combined);
        const QString logged = TestEnv::readLog().mid(logBefore.size());
        // A failure line is logged exactly when the combined result is empty.
        QCOMPARE(logged.contains("[parseCookieAndCombine] failed"), combined.isEmpty());
        // The cookie is the login: its values reach neither the log nor the debug output.
        for (const QString& value : {"s3cr3t", "x%3D", "=2", "=3", "orphan"})
            QVERIFY2(!logged.contains(value) && !s_debugLines.join('\n').contains(value), qPrintable(value));
    }

    void base64Url_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("decoded");
        // Decoding pads with '=' up to a multiple of four. Length 6 leaves 2 over and gets two
        // pads, length 3 gets one, and length 4 needs none.
        QTest::newRow("length 2 past a multiple of 4 gets two pads") << "YWJjZA" << "abcd";
        QTest::newRow("no padding needed") << "YWJj" << "abc";
        QTest::newRow("one pad") << "YWI" << "ab";
        // The url alphabet uses '-' and '_' where standard base64 uses '+' and '/'.
        QTest::newRow("url alphabet") << "Pz4_Pj8-" << "?>?>?>";
        // The decoded bytes are read as UTF-8, so multibyte characters come back whole.
        QTest::newRow("JSON payload") << "eyJzdWIiOiLjgYIifQ" << QString::fromUtf8("{\"sub\":\"あ\"}");
        QTest::newRow("empty") << "" << "";
    }

    void base64Url()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, decoded);
        QCOMPARE(Utility::base64UrlDecode(encoded), decoded);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("onlyName");
        QTest::addColumn<QString>("onlyNumber");
        QTest::newRow("name and number") << "\"山田 太郎\" <sip:0312345678@example.jp>" << "山田 太郎" << "山田 太郎"
                                         << "0312345678";
        QTest::newRow("anonymous display name, any case")
            << "\"Anonymous\" <sip:0312345678@example.jp>" << "非通知設定" << "非通知設定" << "0312345678";
        // With no display name, displayNameForAddress shows the user name as it stands. The
        // name-only helper gives the unknown text, and the number-only helper gives the
        // withheld-number text.
        QTest::newRow("anonymous user name only")
            << "sip:anonymous@anonymous.invalid" << "anonymous" << "不明" << "非通知設定";
        // A display name equal to the user name counts as no name for the name-only helper.
        QTest::newRow("display name equals user name") << "\"100\" <sip:100@example.jp>" << "100" << "不明" << "100";
        QTest::newRow("no user name") << "sip:example.jp" << "不明" << "不明" << "";
        QTest::newRow("no address") << "" << "不明" << "不明" << "";
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, display);
        QFETCH(QString, onlyName);
        QFETCH(QString, onlyNumber);
        // An empty address passes nullptr, so every helper is also checked on null.
        LinphoneAddress* a = address.isEmpty() ? nullptr : linphone_address_new(address.toUtf8().constData());
        QVERIFY(address.isEmpty() || a);
        QCOMPARE(Utility::displayNameForAddress(a), display);
        QCOMPARE(Utility::OnlyNameForAddress(a), onlyName);
        QCOMPARE(Utility::OnlyNumberForAddress(a), onlyNumber);
        // The address made by linphone_address_new is released with linphone_address_unref.
        if (a)
            linphone_address_unref(a);
    }

    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("minutes") << "30分" << "30";
        QTest::newRow("hours") << "1時間" << "60";
        // Units scale to minutes: 2 days is 2 × 24 × 60 = 2880.
        QTest::newRow("days") << "2日" << "2880";
        // The first number, 1, is taken with the minutes unit, which the parser finds first,
        // giving 1.
        QTest::newRow("first number, minutes unit found first") << "1時間30分" << "1";
        QTest::newRow("no digits, no unit") << "ずっと" << "0";
        QTest::newRow("digits without unit") << "15" << "0";
        QTest::newRow("number too large for an int") << "99999999999分" << "0";
        // 1491309 days is 1491309 × 1440 = 2147484960 minutes, just above the int maximum
        // 2147483647, so the result falls back to 0. The next row shows that the maximum itself
        // passes.
        QTest::newRow("minutes too many for an int") << "1491309日" << "0";
        QTest::newRow("the most minutes an int holds") << "2147483647分" << "2147483647";
    }

    void durations()
    {
        QFETCH(QString, text);
        QFETCH(QString, minutes);
        QCOMPARE(Utility::parseTimeStringToMinutes(text), minutes);
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::newRow("invalid data") << "Invalid Data" << "無効なデータ";
        QTest::newRow("internal error") << "Internal Error" << "内部エラー";
        QTest::newRow("forbidden") << "Forbidden Account" << "アカウントが停止されています。または、管理者ではないです";
        QTest::newRow("credentials") << "Incorrect Email or Password" << "パスワードまたはメールアドレスが正しくありません";
        QTest::newRow("login failed") << "login failed" << "サインインエラー";
        // Only an exact, case-sensitive match of the whole text is translated; anything else is
        // returned unchanged.
        QTest::newRow("case matters") << "Login failed" << "Login failed";
        QTest::newRow("whole text only") << "login failed." << "login failed.";
        QTest::newRow("unknown") << "Server busy" << "Server busy";
    }

    void errorTexts()
    {
        QFETCH(QString, server);
        QFETCH(QString, shown);
        QCOMPARE(Utility::localize(server), shown);
    }

    void dialableDigits_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("digits");
        // Letters map to their phone keypad digits, x to 9 and a to 2, and other characters are
        // dropped.
        QTest::newRow("letters and hyphen") << "x-1a" << "912";
        QTest::newRow("leading plus kept") << "+81 (3) 1234" << "+8131234";
        // A plus is kept only as the first dialable character, even after leading blanks or a
        // parenthesis.
        QTest::newRow("plus after blanks and parenthesis") << " (+81) 3" << "+813";
        // Full-width plus and digits are folded to their ASCII forms.
        QTest::newRow("full-width plus and digits") << "＋８１　３" << "+813";
        QTest::newRow("plus inside the number dropped") << "03+1234" << "031234";
        QTest::newRow("full-width digits") << "０３－１２３４－５６７８" << "0312345678";
        // Star and hash are dropped as well.
        QTest::newRow("star and hash only") << "*#" << "";
        QTest::newRow("vanity number") << "1-800-flowers" << "18003569377";
        QTest::newRow("kana and full-width letters dropped") << "あＡ1" << "1";
    }

    void dialableDigits()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, digits);
        QCOMPARE(Utility::convertTextToPhoneNumber(pasted), digits);
    }

    void kanaTable()
    {
        int entries = 0;
        for (auto it = Utility::gojuonGroups.constBegin(); it != Utility::gojuonGroups.constEnd(); ++it) {
            // Each row in the table starts with the letter that names it.
            QCOMPARE(it.value().first(), it.key());
            entries += it.value().size();
            // The lookup answers every letter of the table with its own row.
            for (const QString& letter : it.value())
                QCOMPARE(Utility::gojuonRowOf(letter), it.key());
        }
        // These checks pin the table's size and the order of its keys. Adding or removing a letter
        // or a row changes these expected values.
        QCOMPARE(entries, 71);
        QCOMPARE(Utility::gojuonGroups.keys(), QStringList({"ア", "カ", "サ", "タ", "ナ", "ハ", "マ", "ヤ", "ラ", "ワ"}));
    }

    void kanaRows_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("row");
        // Each row's own letter maps to itself.
        for (const char* row : {"ア", "カ", "サ", "タ", "ナ", "ハ", "マ", "ヤ", "ラ", "ワ"})
            QTest::newRow(row) << row << row;
        QTest::newRow("voiced ガ") << "ガ" << "カ";
        QTest::newRow("voiced ヂ") << "ヂ" << "タ";
        QTest::newRow("semi-voiced パ") << "パ" << "ハ";
        QTest::newRow("ポ") << "ポ" << "ハ";
        QTest::newRow("ヨ") << "ヨ" << "ヤ";
        QTest::newRow("ヲ") << "ヲ" << "ワ";
        QTest::newRow("ン") << "ン" << "ワ";
        // Small kana, the prolonged mark and letters outside the table belong to no row and give
        // an empty string.
        for (const char* none : {"ァ", "ィ", "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", "ヵ", "ヶ", "ヴ", "ヰ", "ヱ", "ー"})
            QTest::newRow(none) << none << "";
        QTest::newRow("hiragana あ") << "あ" << "";
        QTest::newRow("half-width ｶ") << "ｶ" << "";
        QTest::newRow("latin A") << "A" << "";
        QTest::newRow("empty") << "" << "";
    }

    void kanaRows()
    {
        QFETCH(QString, letter);
        QFETCH(QString, row);
        QCOMPARE(Utility::gojuonRowOf(letter), row);
    }

    void sections_data()
    {
        QTest::addColumn<QString>("familyName");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("section");
        // The section is the reading's first letter mapped to its row, so ヤマダ falls under ヤ and
        // voiced ゴ falls under カ.
        QTest::newRow("reading row") << "山田" << "ヤマダ" << "ヤ";
        QTest::newRow("voiced reading") << "後藤" << "ゴトウ" << "カ";
        // A family name that starts with an ASCII letter or digit is used directly, with letters
        // upper-cased, instead of the reading.
        QTest::newRow("latin name upper-cased") << "smith" << "スミス" << "S";
        QTest::newRow("digit name") << "3M" << "スリーエム" << "3";
        // ヴ belongs to no row, so it becomes a section by itself.
        QTest::newRow("letter in no row heads its own section") << "ヴィクター" << "ヴィクター" << "ヴ";
        // Full-width latin is not ASCII, so the reading decides the section.
        QTest::newRow("full-width latin uses the reading") << "Ｓｏｎｙ" << "ソニー" << "サ";
        QTest::newRow("empty reading") << "佐藤" << "" << "";
    }

    void sections()
    {
        QFETCH(QString, familyName);
        QFETCH(QString, reading);
        QFETCH(QString, section);
        QCOMPARE(Utility::gojuonSection(familyName, reading), section);
    }

    void katakanaToHiragana_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hiragana");
        QTest::newRow("plain") << "カタカナ" << "かたかな";
        QTest::newRow("ヴ and small ァ") << "ヴァ" << "ゔぁ";
        // Both ends of the shifted range, ァ and ヶ, convert; characters past ヶ and the prolonged
        // mark do not.
        QTest::newRow("range ends ァ ヶ") << "ァヶ" << "ぁゖ";
        QTest::newRow("prolonged mark kept") << "ー" << "ー";
        QTest::newRow("beyond the range kept") << "ヷヺ・ヽ" << "ヷヺ・ヽ";
        QTest::newRow("half-width kept") << "ｶ" << "ｶ";
        QTest::newRow("mixed") << "ABCアイ" << "ABCあい";
        QTest::newRow("hiragana kept") << "あ" << "あ";
    }

    void katakanaToHiragana()
    {
        QFETCH(QString, text);
        QFETCH(QString, hiragana);
        QString arg = text;
        QCOMPARE(Utility::katakanaToHiragana(arg), hiragana);
        // The argument must come back unchanged.
        QCOMPARE(arg, text);
    }

    void firstCharAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("blank") << " x" << true;
        QTest::newRow("hash") << "#1" << true;
        QTest::newRow("digit") << "0" << true;
        QTest::newRow("letter") << "a" << true;
        QTest::newRow("tilde") << "~" << true;
        QTest::newRow("empty") << "" << false;
        // Only printable ASCII from the blank through '~' counts; tab and DEL are control
        // characters and fail.
        QTest::newRow("tab") << "\tx" << false;
        QTest::newRow("DEL") << "\x7f" << false;
        QTest::newRow("full-width A") << "Ａ" << false;
        QTest::newRow("kana") << "ア" << false;
    }

    void firstCharAscii()
    {
        QFETCH(QString, text);
        QFETCH(bool, ascii);
        QCOMPARE(Utility::isFirstCharSymbolEnglishOrNumber(text), ascii);
    }

    void machineIdentifier()
    {
        const QString id = Utility::generateMachineIdentifier();
        // The identifier is 32 lowercase hex digits and is the same on every call.
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch(), qPrintable(id));
        QCOMPARE(Utility::generateMachineIdentifier(), id);
    }

    void screenUnderCursor()
    {
        QScreen* primary = QGuiApplication::primaryScreen();
        QVERIFY(primary);
        QCursor::setPos(primary->geometry().center());
        QCOMPARE(Utility::getCurrentDeskScreen(), primary->geometry());
        // A pointer far outside every screen falls back to the primary screen's geometry.
        QCursor::setPos(-100000, -100000);
        QCOMPARE(Utility::getCurrentDeskScreen(), primary->geometry());
    }

    void keepOnScreen_data()
    {
        QTest::addColumn<QRect>("before");
        QTest::addColumn<QPoint>("after");
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        const QSize z(200, 100);
        QTest::newRow("inside stays") << QRect(s.topLeft() + QPoint(100, 100), z) << s.topLeft() + QPoint(100, 100);
        QTest::newRow("left of the screen, in the top margin")
            << QRect(s.topLeft() + QPoint(-50, 10), z) << s.topLeft() + QPoint(0, 30);
        QTest::newRow("past the right and the bottom")
            << QRect(s.bottomRight() - QPoint(150, 50), z)
            << QPoint(s.right() - z.width() + 1, s.bottom() - 30 - z.height() + 1);
    }

    void keepOnScreen()
    {
        QFETCH(QRect, before);
        QFETCH(QPoint, after);
        QWidget w;
        w.setGeometry(before);
        Utility::makeEntireVisibleInScreen(&w);
        QCOMPARE(w.geometry(), QRect(after, before.size()));
    }

    // The call window and the status picker open centred on the pointer;
    // near an edge they must stay wholly on the screen.
    void centredWithinScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("topLeft");
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize z(270, 480);
        // Centring puts the top-left half the size up and left of the pointer; 270 × 480 gives an
        // offset of (135, 240).
        QTest::newRow("room around") << z << a.center() << a.center() - QPoint(135, 240);
        // Centring at x 65 would start at -70, so x clamps to the left edge, while y 438 - 240 =
        // 198 fits.
        QTest::newRow("near the left edge") << z << a.topLeft() + QPoint(65, 438) << a.topLeft() + QPoint(0, 198);
        QTest::newRow("near the right and the bottom")
            << z << a.bottomRight() - QPoint(10, 10) << QPoint(a.right() - 269, a.bottom() - 479);
        QTest::newRow("near the top") << z << a.topLeft() + QPoint(300, 5) << a.topLeft() + QPoint(165, 0);
        // A window larger than the available area is placed at its top-left corner.
        QTest::newRow("larger than the screen") << a.size() + QSize(100, 100) << a.center() << a.topLeft();
    }

    void centredWithinScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, topLeft);
        QCOMPARE(Utility::centredWithinScreen(size, pointer), QRect(topLeft, size));
    }

    void logSafe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "ログインに失敗しました" << "ログインに失敗しました";
        // Control characters become escape texts, so one message cannot start a new log line.
        QTest::newRow("forged line") << "bad\n[2026-01-01 00:00:00] [main] ok" << "bad\\n[2026-01-01 00:00:00] [main] ok";
        QTest::newRow("crlf and tab") << "a\r\nb\tc" << "a\\r\\nb\\tc";
        QTest::newRow("escape and nul") << QString("x") + QChar(0x1b) + QChar(0) << "x\\u001b\\u0000";
        QTest::newRow("unicode line separator") << QString("x") + QChar(0x2028) << "x\\u2028";
    }

    void logSafe()
    {
        QFETCH(QString, text);
        // QTEST fetches the expected value from the logged column itself.
        QTEST(Utility::logSafe(text), "logged");
    }
};

VAVEZIZ_TEST_MAIN(TestUtility)
#include "tst_utility.moc"
