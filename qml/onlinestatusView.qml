import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PressArea, DropDown, ...) in: they come from the resource root.
import "qrc:/"

// The presence picker: statuses, then the durations of one status, with
// fields for a typed status and a typed duration. The controller decides
// everything; the screen shows its model and root properties and hands every
// click and edit back to it.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    // 481, not 480: a root of 480 put the window at a wrong place.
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
    // Why a typed duration cannot be used ("" while it can); shown in place
    // of the note.
    property string time_error: ""

    color: colours.window

    Rectangle {
        id: topbar
        objectName: "topbar"
        x: 0
        y: 0
        width: parent.width
        height: 33
        color: colours.accent

        Text {
            objectName: "title"
            width: 270
            height: 33
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "ステータス設定"
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: "#FFFFFF"
        }
        Text {
            id: ok_button
            objectName: "ok_button"
            width: 40
            height: 33
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: root.showOKButton
            text: "完了"
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: "#FFFFFF"
            PressArea {
                anchors.fill: parent
                onClicked: mOnlineStatusView.slot_ok_click()
            }
        }
        Image {
            id: prev_button
            objectName: "prev_button"
            width: 20
            height: 20
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(20, 20) // qmllint disable type
            fillMode: Image.PreserveAspectFit
            visible: root.showPrevButton
            source: root.darkMode ? "images/status_dark/previous_dark.png" : "images/status_light/previous_light.png"
            PressArea {
                anchors.fill: parent
                onClicked: mOnlineStatusView.slot_prev_click()
            }
        }
    }

    ListView {
        id: listView
        objectName: "listView"
        x: 0
        y: 33
        width: parent.width
        height: parent.height - 83
        clip: true
        model: myOnlineStatus

        section.property: "section"
        section.delegate: Rectangle {
            id: sectionHeader
            required property string section
            objectName: "section_" + section
            width: listView.width
            height: 36
            color: colours.page
            Item {
                anchors.fill: parent
                Rectangle {
                    y: parent.height - 1
                    width: parent.width
                    height: 1
                    color: colours.line
                }
                Text {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: sectionHeader.section
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    color: colours.faint
                }
            }
        }

        delegate: Frame {
            id: item_frame
            required property int index
            required property string light_Image
            required property string dark_Image
            required property string name
            required property string status
            required property bool ischeck
            required property bool isBigImage
            readonly property bool nameField: index === 0 && root.is_name_customed
            readonly property bool timeField: index === 1 && root.is_time_customed
            objectName: "row" + index
            width: listView.width
            height: root.item_height
            padding: 0
            background: Rectangle {
                color: colours.panel
            }

            // The content: the row's full size, whatever the frame's margins.
            Item {
                id: content
                objectName: "content"
                width: item_frame.width
                height: item_frame.height

                Rectangle {
                    objectName: "bottomLine"
                    y: parent.height - 1
                    width: parent.width
                    height: 1
                    color: colours.line
                }
                Rectangle {
                    objectName: "iconHolder"
                    x: 4
                    width: 24
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    color: colours.panel
                    Image {
                        id: item_icon
                        objectName: "item_icon"
                        width: item_frame.isBigImage ? 14 : 8
                        height: width
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: 1
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                        source: root.darkMode ? item_frame.dark_Image : item_frame.light_Image
                    }
                }
                Text {
                    id: single_main
                    objectName: "single_main"
                    x: 32
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !item_frame.nameField && !item_frame.timeField && item_frame.status === ""
                    text: item_frame.name
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 15
                    color: colours.text
                }
                Text {
                    id: item_main
                    objectName: "item_main"
                    x: 32
                    y: 4
                    visible: !item_frame.nameField && !item_frame.timeField && item_frame.status !== ""
                    text: item_frame.name
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 15
                    color: colours.text
                }
                Text {
                    id: item_secondary
                    objectName: "item_secondary"
                    x: 32
                    y: 22
                    visible: item_main.visible
                    text: item_frame.status
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    color: colours.faint
                }

                // The typed status. Made only on the row that shows it, so the
                // other rows carry no input.
                Loader {
                    x: 32
                    width: parent.width - 40
                    height: 30
                    anchors.verticalCenter: parent.verticalCenter
                    active: item_frame.nameField
                    sourceComponent: Rectangle {
                        id: custom_name_rect
                        objectName: "custom_name_rect"
                        color: colours.field
                        border.width: 1
                        border.color: colours.line
                        TextInput {
                            id: custom_name_ti
                            objectName: "custom_name_ti"
                            x: 8
                            width: 204
                            anchors.verticalCenter: parent.verticalCenter
                            clip: true
                            activeFocusOnPress: true
                            activeFocusOnTab: true
                            text: root.custom_name
                            font.family: "MS Gothic"
                            font.pixelSize: 14
                            color: colours.text
                            selectionColor: colours.accent
                            onTextChanged: {
                                root.custom_name = text
                                mOnlineStatusView.slot_update_custom_name(text)
                                placeholder.visible = text === "" && preeditText === ""
                            }
                            onActiveFocusChanged: if (!activeFocus)
                                placeholder.visible = text === ""
                            onPreeditTextChanged: placeholder.visible = false
                            Text {
                                id: placeholder
                                objectName: "placeholder"
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: "カスタマ..."
                                color: colours.faint
                            }
                        }
                    }
                }

                // The typed duration: digits and a unit.
                Loader {
                    id: timeLoader
                    x: 32
                    width: parent.width - 40
                    height: 30
                    anchors.verticalCenter: parent.verticalCenter
                    active: item_frame.timeField
                    sourceComponent: Rectangle {
                        id: custom_time_rect
                        objectName: "custom_time_rect"
                        readonly property real p: width
                        // The unit box's row: 分, 時間 or 日.
                        property int unitIndex: 0
                        color: colours.panel

                        Rectangle {
                            id: custom_time_rect1
                            objectName: "custom_time_rect1"
                            x: 0
                            width: custom_time_rect.p - custom_time_combo.width - 10
                            height: 30
                            anchors.verticalCenter: parent.verticalCenter
                            color: colours.field
                            border.width: 1
                            border.color: colours.line
                            TextInput {
                                id: custom_time_ti
                                objectName: "custom_time_ti"
                                x: 8
                                width: 204
                                anchors.verticalCenter: parent.verticalCenter
                                clip: true
                                activeFocusOnPress: true
                                activeFocusOnTab: true
                                inputMethodHints: Qt.ImhDigitsOnly // qmllint disable type property
                                validator: RegularExpressionValidator { regularExpression: /[0-9]+/ }
                                text: root.custom_time
                                font.family: "MS Gothic"
                                font.pixelSize: 14
                                color: colours.text
                                selectionColor: colours.accent
                                onTextChanged: {
                                    root.custom_time = text
                                    mOnlineStatusView.slot_update_custom_time(text, custom_time_combo.shownText)
                                }
                                Text {
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: custom_time_ti.text === ""
                                    text: "カスタマ..."
                                    font.family: "MS Gothic"
                                    font.pixelSize: 14
                                    color: colours.faint
                                }
                            }
                        }

                        DropDown {
                            id: custom_time_combo
                            objectName: "custom_time_combo"
                            width: custom_time_rect.p < 200 ? custom_time_rect.p / 2 - 10 : 100
                            x: custom_time_rect.p - width
                            height: 30
                            anchors.verticalCenter: parent.verticalCenter
                            model: ["分", "時間", "日"]
                            textRole: ""
                            darkMode: root.darkMode
                            current: custom_time_rect.unitIndex
                            boxRadius: 0
                            popupRadius: 0
                            textRightPadding: 12
                            onChosen: function(index) {
                                custom_time_rect.unitIndex = index
                                mOnlineStatusView.slot_update_custom_time(custom_time_ti.text, custom_time_combo.textAt(index))
                            }
                        }
                    }
                }

                // Left: choose the row; right: its menu (remembered entries).
                PressArea {
                    objectName: "rowArea"
                    anchors.fill: parent
                    target: content
                    acceptedButtons: Qt.LeftButton | Qt.RightButton // qmllint disable type property
                    enabled: !item_frame.nameField && !item_frame.timeField
                    onClicked: (mouse) => {
                        console.log("Item clicked index :", item_frame.index)
                        if (mouse.button === Qt.RightButton)
                            mOnlineStatusView.slot_popmenu_row_at(item_frame.index, mapToGlobal(mouse.x, mouse.y))
                        else
                            mOnlineStatusView.slot_didselect_row_at(item_frame.index)
                    }
                }
                Image {
                    objectName: "checkMark"
                    width: 16
                    height: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    sourceSize: Qt.size(24, 24) // qmllint disable type
                    fillMode: Image.PreserveAspectFit
                    visible: item_frame.ischeck
                    source: root.darkMode ? "images/status_dark/mode/mode_icon24_choose1_default_dark.png"
                                          : "images/status_light/mode/mode_icon24_choose1_default.png"
                }
                Text {
                    id: detailLink
                    objectName: "detailLink"
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !item_frame.ischeck && item_frame.index !== 0 && item_frame.index !== listView.count - 1
                             && !root.showPrevButton
                    text: "詳細設定"
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    color: colours.text
                    PressArea {
                        anchors.fill: parent
                        onClicked: {
                            console.log("Item Text clicked index :", item_frame.index)
                            mOnlineStatusView.slot_didselect_detail_row_at(item_frame.index)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "noteBox"
        x: 8
        y: parent.height - 46
        width: parent.width - 16
        height: 42
        color: colours.window
        Text {
            objectName: "note"
            width: parent.width
            anchors.centerIn: parent
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: root.time_error !== "" ? root.time_error
                                         : "外線から不在時に着信があった時、AIが読み上げるステータスを設定できます。内線の場合はステータスに関わらず着信します。"
            font.family: "MS Gothic"
            font.pixelSize: 12
            color: root.time_error !== "" ? "#EA5455" : colours.text
        }
    }
}
