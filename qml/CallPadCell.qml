import QtQuick

// One key of the call window's pads: the key image at 80 % of the cell,
// its label centred on it, and the press look (faded and smaller while
// pressed; release or any pointer move ends it). Acts on click.
Item {
    id: cell
    property alias source: keyImage.source
    property alias label: keyLabel.text
    property alias labelColor: keyLabel.color
    property font labelFont
    signal clicked()

    Image {
        id: keyImage
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: parent.height * 0.8
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    Text {
        id: keyLabel
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font: cell.labelFont
    }
    PressArea {
        anchors.fill: parent
        onClicked: cell.clicked()
    }
}
