import QtQuick

// A one-line title shown at the largest pixel size, from maxFontSize down to
// just above minFontSize, at which it fits its own width; at the smallest
// size it overflows both sides, centred. Fitted once the changes that came
// together are in: one fitting for them all.
Text {
    id: title
    property int maxFontSize: 15
    property int minFontSize: 4

    function fit() {
        var size = maxFontSize
        while (size > minFontSize) {
            font.pixelSize = size
            if (contentWidth <= width)
                break
            size = size - 1
        }
    }

    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    font.family: "MS Gothic"
    font.pixelSize: maxFontSize
    onTextChanged: Qt.callLater(title.fit)
    onWidthChanged: Qt.callLater(title.fit)
    Component.onCompleted: Qt.callLater(title.fit)
}
