import QtQuick

// A click area that gives `target` the pressed look (faded to 0.7, shrunk to
// 0.9 about its centre) while the left button is down; a release, a press
// taken away, or any move of the pointer takes it back. A release inside
// still clicks. It fills its parent unless placed otherwise.
MouseArea {
    id: area
    property Item target: parent

    function look(pressed) {
        area.target.opacity = pressed ? 0.7 : 1
        area.target.scale = pressed ? 0.9 : 1
    }

    anchors.fill: parent
    onPressed: (mouse) => {
        if (mouse.button === Qt.LeftButton)
            area.look(true)
    }
    onReleased: area.look(false)
    onCanceled: area.look(false)
    onPositionChanged: area.look(false)
}
