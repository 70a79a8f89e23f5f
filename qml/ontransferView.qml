import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Consultation call of an attended transfer: the target, the call's status,
// cancel or complete.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mOnTransferView.isDarkModeEnabled()
    property string mainLabel: ""
    property string sub1Label: ""
    property string sub2Label: ""
    property string callStatus: ""
    color: darkMode ? "#7367f0" : "#655CD0"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            Repeater {
                model: [root.mainLabel, root.sub1Label, root.sub2Label]
                Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 16
                    color: "#FFFFFF"
                }
            }
            Label {
                objectName: "callStatus"
                Layout.fillWidth: true
                text: root.callStatus
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.family: "Courier New"
                font.pixelSize: 16
                color: "#FFFFFF"
            }
            Item { Layout.fillHeight: true }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 146
            color: root.darkMode ? "#283046" : "#FFFFFF"
            RowLayout {
                anchors.fill: parent
                anchors.margins: 10
                Button {
                    Layout.fillWidth: true
                    text: "キャンセル"
                    onClicked: mOnTransferView.slot_cancel_click()
                }
                Button {
                    Layout.fillWidth: true
                    text: "転送"
                    onClicked: mOnTransferView.slot_transfer_click()
                }
            }
        }
    }
}
