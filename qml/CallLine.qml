import QtQuick

// One line of a call screen's top bar. A marquee line whose text is wider
// than the line scrolls: a pause of 1 s, a 2.5 s scroll to the end, a pause
// of 1 s, back to the start, over and over; one that fits is centred and
// still. A line that is not a marquee is centred and clipped. The line checks
// itself once at the end of the event-loop pass in which its text or width
// changed, and once more 50 ms later, when the widths have settled.
Item {
    id: line
    property string text: ""
    property color color: "#FFFFFF"
    property int pixelSize: 14
    property string family: "MS Gothic"
    property bool marquee: true
    readonly property bool scrolling: scroll.running
    readonly property alias label: label
    clip: true

    onTextChanged: Qt.callLater(line.recheck)
    onWidthChanged: Qt.callLater(line.recheck)
    onMarqueeChanged: Qt.callLater(line.recheck)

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

    // The 50 ms single shot. (An animation: the QtQml types are not known to
    // the build's QML checker here.)
    PauseAnimation {
        id: settle
        duration: 50
        onFinished: line.check()
    }

    function recheck() {
        check()
        settle.restart()
    }

    function check() {
        if (marquee && label.contentWidth > line.width) {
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
