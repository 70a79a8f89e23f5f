/*
 * Loads the resource standInView.qml, published to QML as mStandInView.
 */
#include "app/standinview.h"

StandInView::StandInView(QWidget* parent) : ScreenController(parent)
{
    loadScreen("standInView.qml");
}
