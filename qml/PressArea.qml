import QtQuick

// A click area whose left press shrinks and fades `target` (0.9, 0.7) until
// the button is released, the press is taken away, or the pointer moves.
MouseArea {
    id: area
    property Item target: parent

    function restore() {
        area.target.opacity = 1
        area.target.scale = 1
    }

    onPressed: (mouse) => {
        if (mouse.button === Qt.LeftButton) {
            area.target.opacity = 0.7
            area.target.scale = 0.9
        }
    }
    onReleased: area.restore()
    onCanceled: area.restore()
    onPositionChanged: area.restore()
}
