#include "app/controlview.h"
#include "app/mainframe.h"
#include "app/screencontroller.h"
#include "app/standinview.h"
#include "screentest.h"
#include "webviewtestmain.h"
#include "support/testenv.h"
#include "views/directory/addressview.h"
#include "views/directory/emptyerrorview.h"
#include "views/directory/historyview.h"
#include "views/presence/aboutview.h"
#include "views/presence/audiosettingview.h"
#include "views/presence/onlinestatusview.h"
#include "views/presence/settingview.h"
#include "views/presence/statusbar.h"
#include "views/signin/loginview.h"
#include "views/signin/webview.h"
#include "views/signin/termsview.h"
#include "views/call/dialerview.h"
#include "views/call/oncalldialerview.h"
#include "views/call/oncallview.h"
#include "views/call/onreceptioncallview.h"
#include "views/call/ontransferview.h"
#include "views/directory/transfereaddressview.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickStyle>


#include <functional>

namespace {
// Every screen that has a QML file, with a way to build its controller. A new
// screen adds its row here.
using Factory = std::function<ScreenController*()>;
const QList<QPair<QString, Factory>>& screens()
{
    static const QList<QPair<QString, Factory>> table = {
        {"standInView.qml", [] { return new StandInView; }},
        {"termsView.qml", [] { return new TermsView; }},
        {"loginView.qml", [] { return new LoginView; }},
        {"webView.qml", [] { return new WebView; }},
        {"dialerView.qml", [] { return new DialerView(nullptr); }},
        {"oncallview.qml", [] { return new OnCallView(nullptr); }},
        {"oncalldialerView.qml", [] { return new OnCallDialerView(nullptr); }},
        {"onreceptioncallview.qml", [] { return new OnReceptionCallView(nullptr); }},
        {"ontransferView.qml", [] { return new OnTransferView(nullptr); }},
        {"transferaddressview.qml", [] { return new TransfereAddressView(nullptr); }},
        {"addressview.qml", [] { return new AddressView; }},
        {"historyView.qml", [] { return new HistoryView; }},
        {"emptyerrorView.qml", [] { return new EmptyErrorView; }},
        {"statusbar.qml", [] { return new StatusBar; }},
        {"onlinestatusView.qml", [] { return new OnlineStatusView; }},
        {"settingView.qml", [] { return new SettingView; }},
        {"aboutView.qml", [] { return new AboutView; }},
        {"audiosettingView.qml", [] { return new AudioSettingView; }},
        {"controlview.qml", [] { return new ControlView; }},
        {"mainFrame.qml", [] { return new MainFrame; }},
    };
    return table;
}

// The drop-downs under `item` that use the style's own rows, whose text
// format is guessed (markup in a name from outside would be rendered).
QStringList styleDropDowns(QQuickItem* item)
{
    QStringList out;
    if (!item)
        return out;
    const QString type = QString::fromLatin1(item->metaObject()->className());
    if (item->inherits("QQuickComboBox") && !type.startsWith(QLatin1String("PlainComboBox")) &&
        !type.startsWith(QLatin1String("DropDown")))
        out << type;
    for (QQuickItem* child : item->childItems())
        out << styleDropDowns(child);
    return out;
}

QStringList s_messages;
void captureMessages(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // Qt 6.4's own web-engine QML module says this of its value types the
    // first time any web view loads; it is not the screen's.
    if (msg.contains(QLatin1String("is neither a QObject, nor default- and copy-constructible")))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        s_messages << msg;
}
} // namespace

Q_DECLARE_METATYPE(Factory)

// Each QML screen loads, renders and binds in both appearances without a
// single QML warning, in a real window; its drop-downs show plain text.
class TestQmlScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ScreenTest::withoutEngine();
    }

    void everyQmlFileHasARow()
    {
        QStringList listed;
        for (const auto& row : screens())
            listed << row.first;
        const QStringList files = QDir(":/").entryList({"*.qml"}, QDir::Files);
        QVERIFY(!files.isEmpty());
        // Capitalised files are components the screens are made of.
        for (const QString& f : files)
            QVERIFY2(listed.contains(f) || f.at(0).isUpper(), qPrintable(f + " has no row in the screen table"));
    }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<Factory>("factory");
        QTest::addColumn<bool>("dark");
        for (const auto& row : screens()) {
            QTest::newRow(qPrintable(row.first + " light")) << row.second << false;
            QTest::newRow(qPrintable(row.first + " dark")) << row.second << true;
        }
    }

    void loadsWithoutWarnings()
    {
        QFETCH(Factory, factory);
        QFETCH(bool, dark);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        s_messages.clear();
        QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        std::unique_ptr<ScreenController> screen(factory());
        screen->show();
        const bool exposed = QTest::qWaitForWindowExposed(screen.get());
        const QImage frame = screen->grabFramebuffer();
        // Bindings that fail later (on the first frames) warn here too.
        QTest::qWait(100);
        qInstallMessageHandler(previous);
        qunsetenv("VAVEZIZ_APPEARANCE");

        QVERIFY(exposed);
        QCOMPARE(screen->status(), QQuickWidget::Ready);
        QVERIFY2(s_messages.isEmpty(), qPrintable(s_messages.join('\n')));
        QVERIFY(screen->rootObject());
        QCOMPARE(screen->rootObject()->property("darkMode").toBool(), dark);
        QVERIFY(!frame.isNull());
        const QStringList dropDowns = styleDropDowns(screen->rootObject());
        QVERIFY2(dropDowns.isEmpty(), qPrintable(dropDowns.join(' ')));
    }

    // Controls take the style the client ships.
    void controlsStyleIsFusion()
    {
        StandInView screen;
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Fusion"));
    }
};

VAVEZIZ_WEBVIEW_TEST_MAIN(TestQmlScreens)

#include "tst_qmlscreens.moc"
