#pragma once
// The top-level screens of the main window's stack, with the entry points the
// main window calls on them. A screen that is not built yet is a stand-in page
// here; the real one replaces its class below by an include.

#include "app/mainframe.h"
#include "app/standinview.h"
#include "views/signin/loginview.h"
#include "views/signin/termsview.h"
#include "views/signin/webview.h"

#include <QString>
#include <QUrl>
