import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"
import QtQuick.Controls

// The presence picker: statuses, then the durations of one status, with
// fields for a typed status and a typed duration.
Rectangle {
    id: root
    width: 270
    height: 481
    property bool darkMode: mOnlineStatusView.isDarkModeEnabled()
    property int item_height: 40
    property bool showOKButton: false
    property bool showPrevButton: false
    property int time_selectedRow: -1
    property bool is_name_customed: false
    property bool is_time_customed: false
    property string custom_name: ""
    property string custom_time: ""
    color: darkMode ? "#161d31" : "#fbfbfb"

    Rectangle {
        id: topbar
        width: parent.width
        height: 33
        color: root.darkMode ? "#7367f0" : "#655CD0"
        Text {
            anchors.centerIn: parent
            text: "ステータス設定"
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: "#FFFFFF"
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showPrevButton
            text: "‹"
            font.pixelSize: 22
            color: "#FFFFFF"
            MouseArea {
                anchors.fill: parent
                onClicked: mOnlineStatusView.slot_prev_click()
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showOKButton
            text: "完了"
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: "#FFFFFF"
            MouseArea {
                anchors.fill: parent
                onClicked: mOnlineStatusView.slot_ok_click()
            }
        }
    }

    ListView {
        id: listView
        objectName: "listView"
        y: 33
        width: parent.width
        height: parent.height - 83
        clip: true
        model: myOnlineStatus

        section.property: "section"
        section.delegate: Rectangle {
            required property string section
            width: listView.width
            height: 36
            color: root.darkMode ? "#151D32" : "#fbfbfb"
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: parent.section
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: root.darkMode ? "#676D7D" : "#999999"
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: root.darkMode ? "#3B4253" : "#e1e1e1"
            }
        }

        delegate: Rectangle {
            id: row
            required property int index
            required property string light_Image
            required property string name
            required property string status
            required property bool ischeck
            readonly property bool nameField: index === 0 && root.is_name_customed
            readonly property bool timeField: index === 1 && root.is_time_customed
            width: listView.width
            height: root.item_height
            color: root.darkMode ? "#283046" : "#FFFFFF"

            // The icon: a coloured dot, or a mark for "typed" and for a duration.
            StatusDot {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: row.light_Image.indexOf("mode_icon8_") >= 0
                tone: row.light_Image.indexOf("green") >= 0 ? "green" : row.light_Image.indexOf("red") >= 0 ? "red" : "grey"
            }
            Text {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: row.light_Image.indexOf("mode_icon24_") >= 0
                text: row.light_Image.indexOf("customize") >= 0 ? "✎" : "◷"
                font.pixelSize: 14
                color: root.darkMode ? "#B4B7BD" : "#333333"
            }
            Text {
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: row.status === "" ? 0 : -8
                visible: !row.nameField && !row.timeField
                text: row.name
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 15
                color: root.darkMode ? "#B4B7BD" : "#333333"
            }
            Text {
                x: 32
                y: 22
                visible: row.status !== "" && !row.nameField && !row.timeField
                text: row.status
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: root.darkMode ? "#676D7D" : "#999999"
            }
            TextField {
                x: 32
                width: parent.width - 40
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                visible: row.nameField
                text: root.custom_name
                placeholderText: "カスタマ..."
                font.family: "MS Gothic"
                font.pixelSize: 14
                onTextChanged: if (visible) {
                    root.custom_name = text
                    mOnlineStatusView.slot_update_custom_name(text)
                }
            }
            Row {
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                visible: row.timeField
                TextField {
                    id: timeInput
                    width: row.width - 40 - unitBox.width - 10
                    height: 30
                    text: root.custom_time
                    placeholderText: "カスタマ..."
                    validator: RegularExpressionValidator { regularExpression: /[0-9]+/ }
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    onTextChanged: if (row.timeField) {
                        root.custom_time = text
                        mOnlineStatusView.slot_update_custom_time(text, unitBox.currentText)
                    }
                }
                ComboBox {
                    id: unitBox
                    width: 100
                    height: 30
                    model: ["分", "時間", "日"]
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    onActivated: mOnlineStatusView.slot_update_custom_time(timeInput.text, currentText)
                }
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: row.ischeck
                text: "✓"
                font.pixelSize: 16
                color: root.darkMode ? "#7367f0" : "#655CD0"
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: root.darkMode ? "#3B4253" : "#e1e1e1"
            }
            MouseArea {
                anchors.fill: parent
                enabled: !row.nameField && !row.timeField
                onClicked: mOnlineStatusView.slot_didselect_row_at(row.index)
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.ischeck && row.index !== 0 && row.index !== listView.count - 1 && !root.showPrevButton
                text: "詳細設定"
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: root.darkMode ? "#B4B7BD" : "#333333"
                MouseArea {
                    anchors.fill: parent
                    onClicked: mOnlineStatusView.slot_didselect_detail_row_at(row.index)
                }
            }
        }
    }

    Text {
        x: 8
        y: parent.height - 46
        width: parent.width - 16
        height: 42
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "外線から不在時に着信があった時、AIが読み上げるステータスを設定できます。内線の場合はステータスに関わらず着信します。"
        font.family: "MS Gothic"
        font.pixelSize: 12
        color: root.darkMode ? "#B4B7BD" : "#333333"
    }
}
