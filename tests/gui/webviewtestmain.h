#pragma once
// VAVEZIZ_TEST_MAIN for tests that show the Apple sign-in page: the web view
// is set up before the application object exists, as the client's main()
// does. Such a test links Qt6::WebView.

#include "support/testenv.h"

#include <QApplication>
#include <QtWebView/QtWebView>

#define VAVEZIZ_WEBVIEW_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char** argv)                                                                           \
    {                                                                                                         \
        TestEnv::isolate();                                                                                   \
        QtWebView::initialize();                                                                              \
        QApplication app(argc, argv);                                                                         \
        QCoreApplication::setOrganizationName("Brinmo");                                                      \
        QCoreApplication::setApplicationName("VavezIZ");                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                              \
        TestObject tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                                 \
    }
