import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"
import QtQuick.Controls

// Covers a detail page: a busy indicator while it loads, an error text and a
// retry button when it failed, or only the background.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mEmptyErrorView.isDarkModeEnabled()
    property string err_string: ""
    property bool showprogressBar: false
    color: darkMode ? "#151D32" : "#fbfbfb"

    ErrorPane {
        anchors.fill: parent
        color: root.color
        darkMode: root.darkMode
        text: root.err_string
        onRetry: mEmptyErrorView.slot_reload_click()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.showprogressBar
        running: visible
    }
}
