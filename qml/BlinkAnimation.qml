import QtQuick

// The blink of a ringing call: opacity up to 1 in 0.5 s, held 0.5 s, down to
// 0.3 in 0.5 s, over and over while `on`; full opacity at once when it stops.
SequentialAnimation {
    id: blink
    property Item target
    property bool on: false
    loops: Animation.Infinite
    running: on
    NumberAnimation { target: blink.target; property: "opacity"; to: 1.0; duration: 500 }
    PauseAnimation { duration: 500 }
    NumberAnimation { target: blink.target; property: "opacity"; to: 0.3; duration: 500 }
    onOnChanged: {
        if (!on && target)
            target.opacity = 1.0
    }
}
