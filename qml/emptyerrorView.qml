import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"

// Covers a detail page: a busy indicator while it loads, an error text and a
// retry button when it failed, or only the background.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mEmptyErrorView.isDarkModeEnabled()
    property string err_string: ""
    property bool showprogressBar: false
    // Seen while the page loads and while it is blank.
    color: colours.panel

    ErrorPane {
        objectName: "err_area"
        anchors.fill: parent
        color: colours.page
        darkMode: root.darkMode
        text: root.err_string
        onRetry: mEmptyErrorView.slot_reload_click()
    }

    LoadSpinner {
        id: progressBar
        anchors.centerIn: parent
        active: root.showprogressBar
        dark: root.darkMode
    }
}
