import QtQuick

// One line of a call screen's top bar that scrolls when its text is wider
// than the line: a pause of 1 s, a 2.5 s scroll to the end, a pause of 1 s,
// back to the start, over and over. A line that fits is centred and still.
// The screen calls check() when the text or a width changed.
Item {
    id: line
    property string text: ""
    property color color: "#FFFFFF"
    property int pixelSize: 14
    property string family: "MS Gothic"
    readonly property bool scrolling: scroll.running
    readonly property alias label: label
    clip: true

    Text {
        id: label
        width: line.width
        height: line.height
        text: line.text
        textFormat: Text.PlainText
        color: line.color
        font.family: line.family
        font.pixelSize: line.pixelSize
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
    }

    SequentialAnimation {
        id: scroll
        loops: Animation.Infinite
        PauseAnimation { duration: 1000 }
        NumberAnimation {
            target: label
            property: "x"
            from: 10
            to: -label.contentWidth + line.width - 10
            duration: 2500
        }
        PauseAnimation { duration: 1000 }
        PropertyAction { target: label; property: "x"; value: 10 }
    }

    function check() {
        if (label.contentWidth > line.width) {
            label.x = 10
            label.horizontalAlignment = Text.AlignLeft
            scroll.stop()
            scroll.start()
        } else {
            scroll.stop()
            label.x = 0
            label.horizontalAlignment = Text.AlignHCenter
        }
    }
}
