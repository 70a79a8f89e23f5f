import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen finds Colours at the resource root.
import "qrc:/"

// Place holder of a screen that is not built yet.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mStandInView.isDarkModeEnabled()
    color: colours.webPage

    Label {
        anchors.centerIn: parent
        text: "VavezIZ"
        textFormat: Text.PlainText
        font.pixelSize: 15
        color: colours.strongText
    }
}
