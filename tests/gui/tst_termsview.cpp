/*
 * Tests the terms screen inside a real MainWindow. start() drops any previous window, seeds the
 * settings store and builds a new window without a logger, keeping its TermsView for the tests to
 * drive through slots or clicks on items found by object name. BoxAnswerer and LinkCatcher record
 * message boxes and opened URLs while they exist, and the tests count those records. Screenshot
 * rows set the appearance variable, which cleanup removes along with the window.
 */
#include "app/mainwindow.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/boxanswerer.h"
#include "support/linkcatcher.h"
#include "support/testenv.h"
#include "views/signin/termsview.h"

#include <QQuickItem>

using namespace ScreenTest;

namespace {
using Settings = QMap<QString, QString>;
} // namespace

// The terms screen: agreeing leads on, disagreeing only explains; the
// read-only form without buttons; the link to the full terms; how it looks.
class TestTermsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    // Owned by m_window and refreshed by each start(); it points at nothing once the window is
    // reset.
    TermsView* m_view = nullptr;

    // A main window on a fresh store; the terms screen it shows first.
    void start(const Settings& accounts)
    {
        // The previous window goes before the store is replaced, so no window from an earlier row
        // is alive during freshStore.
        m_window.reset();
        TestEnv::freshStore(accounts);
        // No logger: the terms screen is tested without one.
        m_window = std::make_unique<MainWindow>(nullptr);
        m_view = m_window->findChild<TermsView*>();
    }

private Q_SLOTS:
    void cleanup()
    {
        m_window.reset();
        // The next test starts from the default appearance again.
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    void agreeLeadsOn_data()
    {
        QTest::addColumn<Settings>("accounts");
        QTest::addColumn<QString>("next");
        // On a first start, agreeing leads to the login screen.
        QTest::newRow("first start") << Settings{} << "LoginView";
        // With a signed-in account whose terms are not accepted, agreeing goes straight to the
        // main frame.
        QTest::newRow("signed in, terms not accepted")
            << Settings{{"Terms_Alert", "false"}, {"ai_account_login", "true"}, {"ai_app_version", "1.1.8"}}
            << "MainFrame";
    }

    void agreeLeadsOn()
    {
        QFETCH(Settings, accounts);
        QFETCH(QString, next);
        start(accounts);
        QVERIFY(m_view);
        QCOMPARE(currentScreenClass(*m_window), QStringLiteral("TermsView"));
        BoxAnswerer boxes;
        // Agreeing stores Terms_Alert as the string "true", switches screens and shows no box.
        m_view->slot_agressbutton_click();
        QCOMPARE(m_window->getSettingData()->get_accounts().value("Terms_Alert"), QStringLiteral("true"));
        QCOMPARE(currentScreenClass(*m_window), next);
        QVERIFY(boxes.seen.isEmpty());
    }

    // Disagreeing shows the box and nothing else; agreeing afterwards still works.
    void disagreeThenAgree()
    {
        start({});
        BoxAnswerer boxes;
        // Disagreeing shows a single information box and leaves the screen as it is.
        m_view->slot_disagressbutton_click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("確認"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("同意いただけない場合は、アプリをご利用いただけません。"));
        QCOMPARE(currentScreenClass(*m_window), QStringLiteral("TermsView"));
        // The key is never written, so it is absent rather than stored as false.
        QVERIFY(!m_window->getSettingData()->get_accounts().contains("Terms_Alert"));

        m_view->slot_agressbutton_click();
        // The box count stays at one, so agreeing afterwards adds no box of its own.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(currentScreenClass(*m_window), QStringLiteral("LoginView"));
    }

    // Without buttons the text reaches the bottom edge and nothing is clickable there.
    void withoutButtons()
    {
        start({});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QQuickItem* body = item(m_view, "termsBody");
        QQuickItem* agree = item(m_view, "agressbutton");
        QVERIFY(body && agree);
        // With buttons, the body ends 50 px above the root's bottom edge, where the button bar
        // sits.
        QCOMPARE(body->y() + body->height(), m_view->rootObject()->height() - 50);

        m_view->SetButtons(false);
        QCOMPARE(m_view->rootObject()->property("hasButtons").toBool(), false);
        // Without buttons, the body reaches the root's bottom edge.
        QCOMPARE(body->y() + body->height(), m_view->rootObject()->height());
        QVERIFY(!agree->isVisible());
        QVERIFY(!item(m_view, "disagressbutton")->isVisible());
        BoxAnswerer boxes;
        // A click where the hidden agree button lies neither switches screens nor records
        // agreement.
        click(m_view, agree);
        QCOMPARE(currentScreenClass(*m_window), QStringLiteral("TermsView"));
        QVERIFY(!m_window->getSettingData()->get_accounts().contains("Terms_Alert"));

        m_view->SetButtons(true);
        QVERIFY(agree->isVisible());
        // Showing the buttons again restores a working agree button.
        click(m_view, agree);
        QCOMPARE(currentScreenClass(*m_window), QStringLiteral("LoginView"));
    }

    // A click on the link opens the full terms in the browser.
    void linkOpensTheFullTerms()
    {
        start({});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QQuickItem* text = item(m_view, "termsText");
        QVERIFY(text);
        // Find a point on the link the way a user would: by looking. It shows
        // without scrolling.
        const QRect shown = rectIn(item(m_view, "termsBody"));
        // (-1, -1) marks that no link point has been found yet.
        QPointF onLink(-1, -1);
        // Scans a 3 px grid row by row. It stops at the first link, past the text's height, or
        // once a row's scene y reaches the body's visible bottom, so the point found needs no
        // scrolling.
        for (int y = 0; y < text->height() && text->mapToScene({0, qreal(y)}).y() < shown.bottom() && onLink.x() < 0;
             y += 3) {
            for (int x = 0; x < text->width(); x += 3) {
                QString link;
                // linkAt is invoked by name on the Quick text item and returns the link under the
                // item-local point, or an empty string.
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                          Q_ARG(qreal, y));
                if (!link.isEmpty()) {
                    onLink = QPointF(x, y);
                    break;
                }
            }
        }
        QVERIFY2(onLink.x() >= 0, "no link in sight");
        // The link's text is drawn in the link colour.
        const QImage shot = m_view->grabFramebuffer();
        const QPoint at = text->mapToScene(onLink).toPoint();
        // Counts pixels close to the link colour, within a tolerance of 24, in a full-width band
        // 21 px tall centred on the link's y.
        const int inked = inkedPixels(shot, QRect(0, at.y() - 10, shot.width(), 21), QColor("#1356CC"), 24);
        QVERIFY2(inked > 20, qPrintable(QString("link ink pixels: %1").arg(inked)));
        LinkCatcher catcher;
        click(m_view, text, onLink);
        // The click opens exactly one URL, caught by the catcher, and it must be the https page of
        // the full terms.
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened[0].scheme(), QStringLiteral("https"));
        QCOMPARE(catcher.opened[0].fileName(), QStringLiteral("agreement.html"));
    }

    // The screen as drawn: colours of the light and dark sets, Japanese as glyphs.
    void screenshot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("titleBar");
        QTest::addColumn<QColor>("titleText");
        QTest::addColumn<QColor>("body");
        QTest::addColumn<QColor>("buttonBar");
        QTest::addColumn<QColor>("button");
        // Expected colours of the light set: title bar, title text, body, button bar and button.
        QTest::newRow("light") << false << QColor("#655CD0") << QColor("#FFFFFF") << QColor("#fbfbfb")
                               << QColor("#F2F2F7") << QColor("#F1F2F6");
        QTest::newRow("dark") << true << QColor("#7367f0") << QColor("#d0d2d6") << QColor("#283046")
                              << QColor("#1C1C1E") << QColor("#1C1C1E");
    }

    void screenshot()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, titleBar);
        QFETCH(QColor, titleText);
        QFETCH(QColor, body);
        QFETCH(QColor, buttonBar);
        QFETCH(QColor, button);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        start({});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The view is 270 by 480, the size the window also has on the login screen.
        QCOMPARE(m_view->size(), QSize(270, 480));
        const QImage shot = m_view->grabFramebuffer();
        keep(shot, QString("terms-") + (dark ? "dark" : "light"));
        QCOMPARE(shot.size(), QSize(270, 480));

        expectAt(shot, {4, 4}, titleBar, "title bar");
        expectAt(shot, {4, 40}, body, "body");
        expectAt(shot, {135, 450}, buttonBar, "button bar");
        const QRect agree = rectIn(item(m_view, "agressbutton"));
        expectAt(shot, {agree.center().x(), agree.top() + 3}, button, "agree button");
        // QRect::right is left + width - 1, so a right edge at 245 leaves a 24 px margin on a 270
        // px wide view.
        QCOMPARE(agree.right(), 270 - 24 - 1);
        // The disagree button's left edge mirrors that 24 px margin on the other side.
        QCOMPARE(rectIn(item(m_view, "disagressbutton")).left(), 24);

        // The title's text is drawn in its colour, in the Japanese font.
        QQuickItem* title = item(m_view, "titleText");
        // QFontInfo reports the family actually resolved, not merely the one requested.
        QCOMPARE(QFontInfo(title->property("font").value<QFont>()).family(), QStringLiteral("Noto Sans CJK JP"));
        // A tolerance of 8 with more than 50 inked pixels checks that the title's text is drawn in
        // the expected colour.
        const int inked = inkedPixels(shot, rectIn(title), titleText, 8);
        QVERIFY2(inked > 50, qPrintable(QString("title ink pixels: %1").arg(inked)));

        const QList<QQuickItem*> texts = japaneseTexts(m_view->rootObject());
        QVERIFY(texts.size() >= 4); // title, terms, two buttons
        for (QQuickItem* t : texts)
            QVERIFY2(missingGlyphs(t).isEmpty(), qPrintable(t->objectName() + " draws boxes for: " + missingGlyphs(t)));
    }
};

VAVEZIZ_TEST_MAIN(TestTermsView)
#include "tst_termsview.moc"
