import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PressArea, ...) in: they come from the resource root.
import "qrc:/"

// Registration state on the left (a click refreshes it), presence pill on
// the right (a click opens the picker). Text sizes are the macOS ones, where
// a point is a pixel: in points here, a status name would not fit its pill.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 400
    height: 40
    property bool darkMode: mStatusBar.isDarkModeEnabled()
    property bool isMacOS: mStatusBar.isMacOS()
    property int registerMode: 0
    property int statusMode: 0
    property string registerString: ""
    property string statusString: "着信可"
    color: colours.window

    // The 8-pixel state dots, the same in both appearances.
    function dot(tone) {
        return "images/brinmo/mode_icon8_" + tone + "_default.png"
    }

    component Dot: Image {
        width: 8
        height: 8
        sourceSize: Qt.size(8, 8) // qmllint disable type
        fillMode: Image.PreserveAspectFit
        anchors.verticalCenter: parent.verticalCenter
    }

    Rectangle {
        objectName: "bottomBorder"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: colours.line
    }

    Dot {
        objectName: "registerDot"
        x: 20
        source: root.dot(root.registerMode === 0 || root.registerMode === 3 ? "grey"
                         : root.registerMode === 1 ? "orange"
                         : root.registerMode === 2 ? "green" : "red")
    }
    Text {
        id: registerText
        objectName: "registerText"
        x: 38
        width: parent.width - 160
        anchors.verticalCenter: parent.verticalCenter
        text: root.registerString
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "MS Gothic"
        font.pixelSize: root.isMacOS ? 15 : 13
        color: root.darkMode ? "#B4B7BD" : "#1D1D1D"
        PressArea {
            anchors.fill: parent
            onClicked: mStatusBar.slot_refresh_rigister_click()
        }
    }

    Rectangle {
        id: pill
        objectName: "pill"
        x: parent.width - 120
        y: 7
        width: 100
        height: 26
        radius: 18
        color: colours.field

        Dot {
            objectName: "pillDot"
            x: 8
            source: root.dot(root.statusMode === 0 ? "green" : root.statusMode === 1 ? "red" : "grey")
        }
        Text {
            objectName: "pillText"
            anchors.centerIn: parent
            width: 58
            height: 20
            text: root.statusString
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "MS Gothic"
            font.pixelSize: root.isMacOS ? 15 : 12
            color: colours.label
        }
        Image {
            objectName: "pillMarker"
            x: parent.width - 16
            width: 8
            height: 8
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(14, 14) // qmllint disable type
            fillMode: Image.PreserveAspectFit
            source: root.darkMode ? "images/status_dark/number_icon14_mode_default_dark.png"
                                  : "images/status_light/number_icon14_mode_default.png"
        }
        PressArea {
            anchors.fill: parent
            onClicked: {
                console.log("statusString :", root.statusString, "length :", root.statusString.length)
                mStatusBar.slot_onlinestatus_click()
            }
        }
    }
}
