/*
 * Loads the overlay's QML screen at a fixed 270 by 480 size and turns its retry click into
 * signal_reload for the page that owns it.
 */
#include "views/directory/emptyerrorview.h"


EmptyErrorView::EmptyErrorView(QQuickWidget* parent) : ScreenController(parent)
{
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("emptyerrorView.qml");
}

void EmptyErrorView::slot_reload_click()
{
    emit signal_reload();
}

QString EmptyErrorView::loadErrorText()
{
    return QStringLiteral(
        "一時的な読み込みエラーが発生しました。お手数ですが、時間をおいてからご確認いただくか、再試行してください。");
}
