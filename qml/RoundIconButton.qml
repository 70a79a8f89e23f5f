import QtQuick

// A 60 × 60 round purple button with a glyph, as on the directory list.
Item {
    id: button
    property string glyph: ""
    signal clicked()
    width: 60
    height: 60

    Rectangle {
        anchors.centerIn: parent
        width: 44
        height: 44
        radius: 22
        color: "#7367F0"
        opacity: area.pressed ? 0.7 : 1
        scale: area.pressed ? 0.9 : 1
        Text {
            anchors.centerIn: parent
            text: button.glyph
            font.pixelSize: 22
            color: "#FFFFFF"
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
