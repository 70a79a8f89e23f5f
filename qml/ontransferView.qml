import QtQuick
// Loaded as "qrc:<file>", the screen finds its components (CallLine,
// PressArea) at the resource root.
import "qrc:/"

// Consultation call of an attended transfer: the target and the call's
// status with its running time in the top bar; cancel or complete in the two
// halves of the bottom panel.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mOnTransferView.isDarkModeEnabled()
    property string mainLabel: ""
    property string sub1Label: ""
    property string sub2Label: ""
    property string callStatus: ""
    // "転送" was sent and its outcome has not come.
    property bool transferPending: false
    property int heightunit: root.height / 24
    color: colours.accent

    component PanelHalf: Rectangle {
        id: half
        property string source: ""
        property string caption: ""
        signal clicked()
        color: colours.panel
        Image {
            anchors.centerIn: parent
            width: half.width / 3
            height: half.height / 3
            source: half.source
            fillMode: Image.PreserveAspectFit
            smooth: true
            opacity: half.enabled ? 1 : 0.4
        }
        Text {
            objectName: half.objectName + "Caption"
            width: half.width
            y: half.height / 2 + half.height / 6 + 20
            text: half.caption
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: !half.enabled ? "#888888" : colours.text
        }
        PressArea {
            onClicked: half.clicked()
        }
    }

    Item {
        id: topbar
        width: root.width
        height: root.heightunit * 7

        CallLine {
            id: mainText
            objectName: "mainText"
            y: root.heightunit * 0.5
            width: topbar.width
            height: root.heightunit * 1.5
            text: root.mainLabel
            color: "#FFFFFF"
            pixelSize: 20
        }
        CallLine {
            id: sub1Text
            objectName: "sub1Text"
            y: root.heightunit * 2
            width: topbar.width
            height: root.heightunit
            text: root.sub1Label
            color: colours.callSubText
            pixelSize: 14
        }
        CallLine {
            objectName: "sub2Text"
            y: root.heightunit * 3
            width: topbar.width - 20
            height: root.heightunit
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.sub2Label
            color: colours.callSubText
            pixelSize: 14
            marquee: false
        }
        CallLine {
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
        }
    }

    Row {
        id: panel
        objectName: "buttonPanel"
        anchors.bottom: parent.bottom
        width: root.width
        height: 146
        PanelHalf {
            objectName: "cancelButton"
            width: panel.width / 2
            height: panel.height
            caption: qsTr("キャンセル")
            source: root.darkMode ? "images/transfer_dark/transfer_icon100_hangup_default_dark.png"
                                  : "images/transfer_light/transfer_icon100_hangup_default.png"
            onClicked: mOnTransferView.slot_cancel_click()
        }
        PanelHalf {
            objectName: "transferButton"
            width: panel.width / 2
            height: panel.height
            // Once sent, the transfer is not sent again while it waits.
            enabled: !root.transferPending
            caption: root.transferPending ? qsTr("転送中") : qsTr("転送")
            source: root.darkMode ? "images/transfer_dark/transfer_icon100_transfer2_default_dark.png"
                                  : "images/transfer_light/transfer_icon100_transfer2_default.png"
            onClicked: mOnTransferView.slot_transfer_click()
        }
    }
}
