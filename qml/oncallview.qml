import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// In-call page: the far party, the call's status, and the call controls.
Rectangle {
    id: root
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
    readonly property color panelColor: darkMode ? "#283046" : "#FFFFFF"
    color: darkMode ? "#7367f0" : "#655CD0"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            spacing: 4
            Label {
                objectName: "mainLabel"
                Layout.fillWidth: true
                text: root.mainLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 20
                color: "#FFFFFF"
            }
            Repeater {
                model: [root.sub1Label, root.sub2Label, root.sub3Label]
                Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 14
                    color: root.darkMode ? "#D0D2D6" : "#D3D3D2"
                }
            }
            Label {
                objectName: "callStatus"
                Layout.fillWidth: true
                Layout.topMargin: 12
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
            Layout.preferredHeight: 160
            color: root.panelColor

            GridLayout {
                anchors.fill: parent
                anchors.margins: 10
                columns: 3
                visible: !root.onReceive
                Button {
                    objectName: "pauseButton"
                    Layout.fillWidth: true
                    text: root.pauseSelected ? "保留解除" : "保留"
                    enabled: root.enableButton
                    onClicked: mOnCallView.slot_pausebutton_click()
                }
                Button {
                    Layout.fillWidth: true
                    text: "キーパッド"
                    enabled: root.enableButton
                    onClicked: mOnCallView.slot_padbutton_click()
                }
                Button {
                    Layout.fillWidth: true
                    text: "転送"
                    enabled: root.enableButton
                    onClicked: mOnCallView.slot_transferbutton_click()
                }
                Button {
                    objectName: "hangupButton"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    text: "終了"
                    onClicked: mOnCallView.slot_hangupbutton_click()
                }
            }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 10
                visible: root.onReceive
                Button {
                    Layout.fillWidth: true
                    text: "拒否"
                    onClicked: mOnCallView.slot_hangupbutton_click()
                }
                Button {
                    objectName: "answerButton"
                    Layout.fillWidth: true
                    text: "応答"
                    onClicked: mOnCallView.slot_answerbutton_click()
                }
            }
        }
    }
}
