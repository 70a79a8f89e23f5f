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
    // Seen while the page loads and while it is blank.
    color: darkMode ? "#283046" : "#FFFFFF"

    ErrorPane {
        objectName: "err_area"
        anchors.fill: parent
        color: root.darkMode ? "#151D32" : "#fbfbfb"
        darkMode: root.darkMode
        text: root.err_string
        onRetry: mEmptyErrorView.slot_reload_click()
    }

    // A new indicator for every load: the style's indicator, hidden and shown
    // again while it fades, can stay hidden for good.
    Loader {
        id: progressBar
        anchors.centerIn: parent
        active: root.showprogressBar
        sourceComponent: BusyIndicator {
            objectName: "progressBar"
            running: true
            // The style draws the spinner in the text colour; the dark role is the spinner's.
            palette.dark: root.darkMode ? "#B4B7BD" : "#909090"
            palette.text: root.darkMode ? "#B4B7BD" : "#909090"
        }
    }
}
