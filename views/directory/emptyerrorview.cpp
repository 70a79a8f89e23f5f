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
