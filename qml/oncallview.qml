import QtQuick
// Loaded as "qrc:<file>", the screen finds its components (CallLine,
// BlinkAnimation) at the resource root.
import "qrc:/"
import QtQuick.Layouts

// In-call page: the far party and the call's status in the top bar, the
// mute / keypad / hold / transfer grid, and the hang-up button (reject and
// answer while a call rings in). Rows are sized in units of height / 24.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mOnCallView.isDarkModeEnabled()
    property string mainLabel: ""
    property string sub1Label: ""
    property string sub2Label: ""
    property string sub3Label: ""
    property string callStatus: ""
    property bool micSelected: false
    property bool pauseSelected: false
    property bool onReceive: false
    property bool enableButton: false
    property bool isBlinking: false
    // A transfer of the call waits for its outcome.
    property bool transferPending: false
    property int s1fontsize: 20
    property int s2fontsize: 14
    property int bfontsize: 15
    property int heightunit: root.height / 24
    readonly property int captionSize: Math.max(8, Math.min(30, bfontsize))
    color: colours.callWindow

    function image(name) {
        return darkMode ? "images/oncall_dark/call1_icon100_" + name + "_dark.png"
                        : "images/oncall_light/call1_icon100_" + name + ".png"
    }
    function holdImage() {
        return darkMode ? "images/oncall_dark/call1_icon100_reserve_normal_dark" + (pauseSelected ? "-1" : "") + ".png"
                        : "images/oncall_light/call1_icon100_reserve_normal" + (pauseSelected ? "-1" : "") + ".png"
    }
    readonly property string answerImage: darkMode ? "images/dialer_dark/number_icon100_dial_default_dark.png"
                                                   : "images/dialer_light/number_icon100_dial_default.png"

    // A control of the grid: its image, and its caption below it, grey while
    // the controls are disabled.
    component CallButton: Item {
        id: cell
        property string source: ""
        property string caption: ""
        signal clicked()
        enabled: root.enableButton
        Layout.fillWidth: true
        Layout.fillHeight: true

        Rectangle {
            id: face
            anchors.centerIn: parent
            width: cell.width / 2
            height: cell.height / 2
            color: colours.callWindow
            Image {
                anchors.fill: parent
                source: cell.source
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            PressArea {
                id: area
                objectName: cell.objectName + "Area"
                onClicked: cell.clicked()
            }
        }
        Text {
            objectName: cell.objectName + "Caption"
            anchors.top: face.bottom
            anchors.topMargin: 4
            anchors.horizontalCenter: face.horizontalCenter
            text: cell.caption
            font.family: "MS Gothic"
            font.pixelSize: root.captionSize
            color: cell.enabled ? colours.text : "#888888"
        }
    }

    // An image-only button of the bottom row.
    component ImageButton: Item {
        id: imageCell
        property string source: ""
        signal clicked()
        Image {
            id: picture
            anchors.centerIn: parent
            width: imageCell.width * 0.7
            height: imageCell.height * 0.7
            source: imageCell.source
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        PressArea {
            target: picture
            onClicked: imageCell.clicked()
        }
    }

    Rectangle {
        id: topbar
        objectName: "topbar"
        x: 0
        y: 0
        width: root.width
        height: root.heightunit * 7
        color: colours.accent

        CallLine {
            id: mainText
            objectName: "mainText"
            y: root.heightunit * 0.5
            width: topbar.width
            height: root.heightunit * 1.5
            text: root.mainLabel
            color: "#FFFFFF"
            pixelSize: root.s1fontsize
        }
        CallLine {
            id: sub1Text
            objectName: "sub1Text"
            y: root.heightunit * 2
            width: topbar.width
            height: root.heightunit
            text: root.sub1Label
            color: colours.callSubText
            pixelSize: root.s2fontsize
        }
        CallLine {
            objectName: "sub2Text"
            y: root.heightunit * 3
            width: topbar.width - 20
            height: root.heightunit
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.sub2Label
            color: colours.callSubText
            pixelSize: root.s2fontsize
            marquee: false
        }
        CallLine {
            id: statusText
            objectName: "statusText"
            y: root.heightunit * 5
            width: topbar.width - 20
            height: root.heightunit
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.callStatus
            color: "#FFFFFF"
            family: "Courier New"
            pixelSize: 16
            marquee: false
            BlinkAnimation { target: statusText; on: root.isBlinking }
        }
        CallLine {
            id: sub3Text
            objectName: "sub3Text"
            y: root.heightunit * 6
            width: topbar.width
            height: root.heightunit
            text: root.sub3Label
            color: colours.callSubText
            pixelSize: 10
        }
    }

    Rectangle {
        id: middleView
        objectName: "middleView"
        y: root.heightunit * 7
        width: root.width - 16
        height: root.heightunit * 11
        anchors.horizontalCenter: parent.horizontalCenter
        color: colours.callWindow

        GridLayout {
            width: parent.width
            height: root.heightunit * 11 - root.heightunit * 2
            columns: 2
            rows: 2
            columnSpacing: 0
            rowSpacing: 0
            CallButton {
                objectName: "micButton"
                caption: qsTr("消音")
                source: root.micSelected ? root.image("mic_selected") : root.image("mic_normal")
                onClicked: mOnCallView.slot_micbutton_click()
            }
            CallButton {
                objectName: "padButton"
                caption: qsTr("キーパッド")
                source: root.image("keyboard_normal")
                onClicked: mOnCallView.slot_padbutton_click()
            }
            CallButton {
                objectName: "pauseButton"
                caption: qsTr("保留")
                source: root.holdImage()
                onClicked: mOnCallView.slot_pausebutton_click()
            }
            CallButton {
                objectName: "transferButton"
                // Says so while a transfer of the call waits for its outcome.
                caption: root.transferPending ? qsTr("転送中") : qsTr("転送")
                source: root.image("transfer_normal")
                onClicked: mOnCallView.slot_transferbutton_click()
            }
        }
    }

    Rectangle {
        id: calloutview
        y: root.heightunit * 18
        width: root.width
        height: root.heightunit * 2
        color: colours.callWindow
    }

    Rectangle {
        id: bottomview
        objectName: "bottomview"
        y: root.heightunit * 20
        width: root.width - 16
        height: root.heightunit * 3
        anchors.horizontalCenter: parent.horizontalCenter
        color: colours.callWindow

        ImageButton {
            objectName: "hangupButton"
            anchors.fill: parent
            visible: !root.onReceive
            source: root.image("hangup")
            onClicked: mOnCallView.slot_hangupbutton_click()
        }
        GridLayout {
            anchors.fill: parent
            visible: root.onReceive
            columns: 2
            rows: 1
            columnSpacing: 0
            Rectangle {
                id: rejectCell
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: colours.callWindow
                ImageButton {
                    objectName: "rejectButton"
                    anchors.fill: parent
                    source: root.image("hangup")
                    onClicked: mOnCallView.slot_hangupbutton_click()
                }
                BlinkAnimation { target: rejectCell; on: root.isBlinking }
            }
            Rectangle {
                id: answerCell
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: colours.callWindow
                ImageButton {
                    objectName: "answerButton"
                    anchors.fill: parent
                    source: root.answerImage
                    onClicked: mOnCallView.slot_answerbutton_click()
                }
                BlinkAnimation { target: answerCell; on: root.isBlinking }
            }
        }
    }

    Rectangle {
        id: bottomvspace
        y: root.heightunit * 23
        width: root.width
        height: root.heightunit
        color: colours.callWindow
    }
}
