import QtQuick

// Makes the item it covers pressable: while pressed the item fades to 0.7
// and shrinks to 0.9; release, cancel or any pointer move restores it. The
// item acts on click.
MouseArea {
    anchors.fill: parent
    function restore() {
        parent.opacity = 1
        parent.scale = 1
    }
    onPressed: {
        parent.opacity = 0.7
        parent.scale = 0.9
    }
    onReleased: restore()
    onCanceled: restore()
    onPositionChanged: restore()
}
