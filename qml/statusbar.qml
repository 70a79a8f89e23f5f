import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"

// Registration state on the left (a click refreshes it), presence pill on
// the right (a click opens the picker).
Rectangle {
    id: root
    width: 400
    height: 40
    property bool darkMode: mStatusBar.isDarkModeEnabled()
    property int registerMode: 0
    property int statusMode: 0
    property string registerString: ""
    property string statusString: "着信可"
    color: darkMode ? "#161D31" : "#fbfbfb"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: root.darkMode ? "#3B4253" : "#e1e1e1"
    }

    StatusDot {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        tone: root.registerMode === 0 || root.registerMode === 3 ? "grey"
            : root.registerMode === 1 ? "orange"
            : root.registerMode === 2 ? "green" : "red"
    }
    Text {
        id: registerText
        x: 38
        width: parent.width - 160
        anchors.verticalCenter: parent.verticalCenter
        text: root.registerString
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "MS Gothic"
        font.pixelSize: 14
        color: root.darkMode ? "#B4B7BD" : "#1D1D1D"
        opacity: registerArea.pressed ? 0.7 : 1
        scale: registerArea.pressed ? 0.9 : 1
        MouseArea {
            id: registerArea
            anchors.fill: parent
            onClicked: mStatusBar.slot_refresh_rigister_click()
        }
    }

    Rectangle {
        id: pill
        x: parent.width - 120
        y: 7
        width: 100
        height: 26
        radius: 18
        color: root.darkMode ? "#3F4860" : "#ebebeb"
        opacity: pillArea.pressed ? 0.7 : 1
        scale: pillArea.pressed ? 0.9 : 1

        StatusDot {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            tone: root.statusMode === 0 ? "green" : root.statusMode === 1 ? "red" : "grey"
        }
        Text {
            anchors.centerIn: parent
            width: 58
            height: 20
            text: root.statusString
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "MS Gothic"
            font.pixelSize: 12
            color: root.darkMode ? "#B4B7BD" : "#999999"
        }
        Text {
            x: parent.width - 16
            anchors.verticalCenter: parent.verticalCenter
            text: "▾"
            font.pixelSize: 10
            color: root.darkMode ? "#B4B7BD" : "#999999"
        }
        MouseArea {
            id: pillArea
            anchors.fill: parent
            onClicked: {
                console.log("statusString :", root.statusString, "length :", root.statusString.length)
                mStatusBar.slot_onlinestatus_click()
            }
        }
    }
}
