import QtQuick

// A click area that gives `target` the pressed look (faded to 0.7, shrunk to
// 0.9 about its centre) while pressed; a release, or any move of the
// pointer, takes it back. A release inside still clicks.
MouseArea {
    property Item target: parent

    function look(pressed) {
        target.opacity = pressed ? 0.7 : 1
        target.scale = pressed ? 0.9 : 1
    }

    anchors.fill: parent
    onPressed: look(true)
    onReleased: look(false)
    onCanceled: look(false)
    onPositionChanged: look(false)
}
