import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Reception page of an incoming call: who is there and what they want, and
// the three answers.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mOnReceptionCallView.isDarkModeEnabled()
    property string mainLabel: ""
    property string sub1Label: ""
    property string sub2Label: ""
    color: darkMode ? "#7367f0" : "#655CD0"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        Repeater {
            model: [root.mainLabel, root.sub1Label, root.sub2Label]
            Label {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 16
                color: "#FFFFFF"
            }
        }
        Item { Layout.fillHeight: true }
        Button {
            Layout.fillWidth: true
            text: "応答"
            onClicked: mOnReceptionCallView.slot_answerbutton_click()
        }
        Button {
            Layout.fillWidth: true
            text: "不在"
            onClicked: mOnReceptionCallView.slot_busybutton_click()
        }
        Button {
            Layout.fillWidth: true
            text: "終了"
            onClicked: mOnReceptionCallView.slot_hangupbutton_click()
        }
    }
}
