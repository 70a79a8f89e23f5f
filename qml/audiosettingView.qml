import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PlainComboBox, ...) in: they come from the resource root.
import "qrc:/"

// Speaker, ring device, microphone and microphone gain. A pick is stored at once.
Rectangle {
    id: root
    width: 270
    height: 481
    property bool darkMode: mAudioSettingView.isDarkModeEnabled()
    property int curPlaybackIdx: -1
    property int curRingbackIdx: -1
    property int curCaptureIdx: -1
    property int micGain: 5
    property int bfontsize: 15
    property int heightunit: 24
    readonly property color headerColor: darkMode ? "#B4B7BD" : "#999999"
    color: darkMode ? "#283046" : "#fbfbfb"

    Rectangle {
        width: parent.width
        height: 33
        color: root.darkMode ? "#7367f0" : "#655CD0"
        Text {
            anchors.centerIn: parent
            text: "メディア設定"
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: root.darkMode ? "#d0d2d6" : "#FFFFFF"
        }
    }

    DeviceSection {
        y: 2 * root.heightunit
        title: "スピーカー"
        devices: myPlayback
        current: root.curPlaybackIdx
        onPicked: function(index) {
            root.curPlaybackIdx = index
            mAudioSettingView.slot_playback_combox_changedValue(index)
        }
    }
    DeviceSection {
        y: 6 * root.heightunit
        title: "着信音"
        devices: myRingback
        current: root.curRingbackIdx
        onPicked: function(index) {
            root.curRingbackIdx = index
            mAudioSettingView.slot_ring_combox_changedValue(index)
        }
    }
    DeviceSection {
        y: 10 * root.heightunit
        title: "マイク"
        devices: myCapture
        current: root.curCaptureIdx
        onPicked: function(index) {
            root.curCaptureIdx = index
            mAudioSettingView.slot_capture_combox_changedValue(index)
        }
    }

    Item {
        y: 14 * root.heightunit
        width: parent.width
        height: 4 * root.heightunit
        Text {
            x: 24
            y: root.heightunit / 2
            text: "マイク感度"
            font.family: "MS Gothic"
            font.pixelSize: root.bfontsize
            color: root.headerColor
        }
        Slider {
            id: micgainSlider
            x: 10
            y: 1.5 * root.heightunit
            width: parent.width - 50
            from: 1
            to: 10
            stepSize: 1
            value: root.micGain
            onMoved: {
                console.log("Slider value changed to:", value)
                mAudioSettingView.slot_micgain_changedValue(value)
            }
        }
        Text {
            anchors.left: micgainSlider.right
            anchors.leftMargin: 10
            anchors.verticalCenter: micgainSlider.verticalCenter
            text: micgainSlider.value.toFixed(0)
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: root.headerColor
        }
    }

    Text {
        y: 20 * root.heightunit
        height: root.heightunit
        anchors.right: parent.right
        anchors.rightMargin: 20
        verticalAlignment: Text.AlignVCenter
        text: "システム設定を推奨しております"
        font.family: "MS Gothic"
        font.pixelSize: 12
        color: root.headerColor
    }

    component DeviceSection: Item {
        id: section
        property string title
        property var devices
        property int current: -1
        signal picked(int index)
        width: root.width
        height: 4 * root.heightunit
        Text {
            x: 24
            y: root.heightunit / 2
            text: section.title
            font.family: "MS Gothic"
            font.pixelSize: root.bfontsize
            color: root.headerColor
        }
        PlainComboBox {
            x: 12
            y: 1.5 * root.heightunit
            width: parent.width - 24
            height: 32
            model: section.devices
            textRole: "name"
            currentIndex: section.current
            font.family: "MS Gothic"
            font.pixelSize: 15
            onActivated: function(index) { section.picked(index) }
        }
    }
}
