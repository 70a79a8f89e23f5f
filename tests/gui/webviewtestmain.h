#pragma once
// VAVEZIZ_TEST_MAIN for tests that show the Apple sign-in page: the web view
// is set up before the application object exists, as the client's main()
// does. Such a test links Qt6::WebView.

#include "support/testenv.h"

#include <QApplication>
#include <QtWebView/QtWebView>

#define VAVEZIZ_WEBVIEW_TEST_MAIN(TestObject) VAVEZIZ_TEST_MAIN_WITH(TestObject, QtWebView::initialize())
