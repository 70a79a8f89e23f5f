import QtQuick
// Loaded as "qrc:<file>", the screen finds its components (PressArea, ...)
// at the resource root.
import "qrc:/"

// Reception page: a visitor announced at the desk, with name, company and
// purpose, and three ways to answer: put the call through, or tell the
// service's AI that the visitor can or cannot be seen.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mOnReceptionCallView.isDarkModeEnabled()
    property string p_name: ""
    property string p_company: ""
    property string p_event: ""
    color: colours.callWindow

    // One answer: a coloured dot and its label; highlighted under the
    // pointer.
    component ChoiceButton: Rectangle {
        id: choice
        property string dot: ""
        property string label: ""
        signal clicked()
        x: 20
        width: root.width - 40
        height: 20
        radius: 10
        color: area.containsMouse ? (root.darkMode ? "blue" : "lightblue") : "transparent"
        Image {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            source: "images/brinmo/mode_icon8_" + choice.dot + "_default.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        Text {
            objectName: choice.objectName + "Label"
            x: 26
            anchors.verticalCenter: parent.verticalCenter
            text: choice.label
            font.family: "MS Gothic"
            font.pixelSize: 16
            color: colours.heading
        }
        PressArea {
            id: area
            hoverEnabled: true
            onClicked: choice.clicked()
        }
    }

    Text {
        objectName: "heading"
        x: 20
        y: 20
        width: root.width - 40
        height: 20
        text: qsTr("受付にお客様が来られました。")
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: 16
        color: colours.heading
    }
    Text {
        id: user_name
        objectName: "user_name"
        x: 20
        y: 70
        width: root.width - 40
        height: 20
        text: qsTr("名前：") + root.p_name
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: 16
        font.bold: true
        color: colours.heading
    }
    Text {
        id: campany_name
        objectName: "campany_name"
        x: 20
        y: 96
        width: root.width - 40
        height: 20
        text: qsTr("会社名：") + root.p_company
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: 16
        font.bold: true
        color: colours.heading
    }
    Text {
        id: event_name
        objectName: "event_name"
        x: 20
        y: 124
        width: root.width - 40
        height: Math.min(contentHeight, 180)
        clip: true
        text: qsTr("ご用件：") + root.p_event
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: 16
        font.bold: true
        color: colours.heading
    }
    Text {
        id: respond_title
        objectName: "respond_title"
        x: 20
        y: event_name.y + event_name.height + 30
        width: root.width - 40
        height: 44
        text: qsTr("下記の選択肢から対応方法をご選択ください。")
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: 16
        color: colours.heading
    }
    ChoiceButton {
        id: answerButton
        objectName: "answerButton"
        y: respond_title.y + 44 + 14
        dot: "green"
        label: qsTr("お繋ぎ")
        onClicked: mOnReceptionCallView.slot_answerbutton_click()
    }
    ChoiceButton {
        id: busyButton
        objectName: "busyButton"
        y: answerButton.y + 20 + 8
        dot: "orange"
        label: qsTr("AIに指示：対応可")
        onClicked: mOnReceptionCallView.slot_busybutton_click()
    }
    ChoiceButton {
        id: rejectButton
        objectName: "rejectButton"
        y: busyButton.y + 20 + 8
        dot: "red"
        label: qsTr("AIに指示：対応不可")
        onClicked: mOnReceptionCallView.slot_hangupbutton_click()
    }
}
