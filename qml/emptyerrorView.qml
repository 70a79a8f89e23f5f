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

    Item {
        anchors.fill: parent
        visible: root.err_string !== ""

        Text {
            width: parent.width - 10
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -90
            text: "情報の取得に失敗しました"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "MS Gothic"
            font.pixelSize: 17
            font.bold: true
            color: root.darkMode ? "#FFFFFF" : "#000000"
        }
        Text {
            width: parent.width - 10
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -40
            text: root.err_string
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: root.darkMode ? "#FFFFFF" : "#000000"
        }
        RetryButton {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 40
            darkMode: root.darkMode
            onClicked: mEmptyErrorView.slot_reload_click()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.showprogressBar
        running: visible
    }
}
