import QtQuick

// The "再試行" button of the lists' and pages' error areas.
Rectangle {
    id: button
    property bool darkMode: false
    signal clicked()
    width: 90
    height: 30
    radius: 15
    color: area.pressed ? (darkMode ? "#7060F0" : "#6050c0") : (darkMode ? "#7367F0" : "#7266da")
    opacity: area.pressed ? 0.7 : 1
    scale: area.pressed ? 0.9 : 1

    Text {
        anchors.centerIn: parent
        text: "再試行"
        font.family: "MS Gothic"
        font.pixelSize: 15
        color: "#FFFFFF"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
