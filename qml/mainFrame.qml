import QtQuick

// Only the main frame's background: its bar, status strip and panes are
// widgets laid over it.
Rectangle {
    width: 672
    height: 520
    visible: true
    property bool darkMode: mMainFrame.isDarkModeEnabled()
    color: darkMode ? "#1D1D1D" : "#FFFFFF"
}
