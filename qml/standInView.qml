import QtQuick
import QtQuick.Controls

// Place holder of a screen that is not built yet.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mStandInView.isDarkModeEnabled()
    color: darkMode ? "#1D1D1D" : "#FFFFFF"

    Label {
        anchors.centerIn: parent
        text: "VavezIZ"
        textFormat: Text.PlainText
        font.pixelSize: 15
        color: root.darkMode ? "#FFFFFF" : "#000000"
    }
}
