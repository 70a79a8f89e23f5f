import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen finds its components (DropDown)
// at the resource root.
import "qrc:/"

// Speaker, ring device, microphone and microphone gain. A pick is stored at once.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    // 481: with 480 the pop-ups were placed wrongly on one platform.
    height: 481
    property bool darkMode: mAudioSettingView.isDarkModeEnabled()
    property bool isMacOS: mAudioSettingView.isMacOS()
    property int curPlaybackIdx: -1
    property int curRingbackIdx: -1
    property int curCaptureIdx: -1
    property int micGain: 5
    property int bfontsize: 15
    property int heightunit: 24
    color: colours.section

    Rectangle {
        id: topbar
        objectName: "topbar"
        y: 0
        width: parent.width
        height: 33
        anchors.horizontalCenter: parent.horizontalCenter
        color: colours.accent
        Text {
            width: 270
            height: 33
            anchors.centerIn: parent
            text: "メディア設定"
            textFormat: Text.PlainText
            font.family: "MS Gothic"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: colours.titleText
        }
    }

    DeviceSection {
        objectName: "playback_Sec"
        y: 2 * root.heightunit
        title: "スピーカー"
        comboName: "playback_comboBox"
        devices: myPlayback
        current: root.curPlaybackIdx
        onPicked: function(index) {
            root.curPlaybackIdx = index
            mAudioSettingView.slot_playback_combox_changedValue(index)
        }
    }
    DeviceSection {
        objectName: "ringback_Sec"
        y: 6 * root.heightunit
        title: "着信音"
        comboName: "ring_comboBox"
        devices: myRingback
        current: root.curRingbackIdx
        onPicked: function(index) {
            root.curRingbackIdx = index
            mAudioSettingView.slot_ring_combox_changedValue(index)
        }
    }
    DeviceSection {
        objectName: "capture_Sec"
        y: 10 * root.heightunit
        title: "マイク"
        comboName: "capture_comboBox"
        devices: myCapture
        current: root.curCaptureIdx
        onPicked: function(index) {
            root.curCaptureIdx = index
            mAudioSettingView.slot_capture_combox_changedValue(index)
        }
    }

    Item {
        objectName: "micgain_Sec"
        y: 14 * root.heightunit
        width: parent.width
        height: 4 * root.heightunit
        Rectangle {
            anchors.fill: parent
            color: colours.section
            Text {
                objectName: "micgain_header"
                x: 24
                y: root.heightunit / 2
                height: 24
                text: "マイク感度"
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: root.bfontsize
                color: colours.label
            }
            Rectangle {
                objectName: "micgain_content"
                y: 1.5 * root.heightunit
                width: parent.width
                height: 36
                color: colours.section
                Slider {
                    id: micgainSlider
                    objectName: "micgainSlider"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 50
                    from: 1
                    to: 10
                    stepSize: 1
                    value: root.micGain
                    onMoved: {
                        console.log("Slider value changed to:", value)
                        mAudioSettingView.slot_micgain_changedValue(value)
                    }
                    background: Rectangle {
                        objectName: "micgainTrack"
                        x: micgainSlider.leftPadding
                        y: micgainSlider.topPadding + micgainSlider.availableHeight / 2 - height / 2
                        implicitWidth: 200
                        implicitHeight: 4
                        width: micgainSlider.availableWidth
                        height: 4
                        radius: 2
                        color: root.darkMode ? "#3F4860" : "#e1e1e1"
                        Rectangle {
                            width: micgainSlider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: colours.label
                        }
                    }
                    handle: Rectangle {
                        objectName: "micgainHandle"
                        x: micgainSlider.leftPadding + micgainSlider.visualPosition * (micgainSlider.availableWidth - width)
                        y: micgainSlider.topPadding + micgainSlider.availableHeight / 2 - height / 2
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 10
                        color: colours.label
                        border.color: colours.line
                    }
                }
                Text {
                    anchors.left: micgainSlider.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: micgainSlider.verticalCenter
                    text: micgainSlider.value.toFixed(0)
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 15
                    color: colours.label
                }
            }
        }
    }

    Item {
        y: 20 * root.heightunit
        width: parent.width
        height: root.heightunit
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: "システム設定を推奨しております"
            textFormat: Text.PlainText
            font.family: "MS Gothic"
            font.pixelSize: 12
            color: colours.label
        }
    }

    component DeviceSection: Item {
        id: section
        property string title
        property string comboName
        property var devices
        property int current: -1
        signal picked(int index)
        width: root.width
        height: 4 * root.heightunit

        Rectangle {
            anchors.fill: parent
            color: colours.section
            Text {
                x: 24
                y: root.heightunit / 2
                height: 24
                text: section.title
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: root.bfontsize
                color: colours.label
            }
            Rectangle {
                y: 1.5 * root.heightunit
                width: parent.width
                height: 36
                color: colours.section

                DropDown {
                    objectName: section.comboName
                    x: 12
                    y: 0
                    width: parent.width - 24
                    height: parent.height - 4
                    model: section.devices
                    darkMode: root.darkMode
                    current: section.current
                    rowHeight: root.bfontsize
                    font.pixelSize: 15
                    textRightPadding: 12
                    textColor: root.darkMode ? "#B4B7BD" : "#000000"
                    rowTextColor: colours.strongText
                    onChosen: function(index) { section.picked(index) }
                }
            }
        }
    }
}
