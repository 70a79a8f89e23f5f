import QtQuick
// Loaded as "qrc:<file>", the screen finds Colours at the resource root.
import "qrc:/"

// Only the main frame's background: its bar, status strip and panes are
// widgets laid over it.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 672
    height: 520
    visible: true
    property bool darkMode: mMainFrame.isDarkModeEnabled()
    color: colours.webPage
}
