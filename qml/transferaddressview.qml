import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PressImage, ErrorPane, ...) in: they come from the resource root.
import "qrc:/"

// The transfer-target picker: the directory in kana sections under a search
// row (back, search field, dial button for a typed number) and a
// category/department box. A chosen target opens a sheet over the dimmed
// page: the number wheel of a contact with several numbers, then the choice
// of attended ("話してから転送") or blind ("すぐに転送") transfer.
// Row names arrive escaped, with the search hit marked; every other text from
// the directory is plain.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    // 481, not 480: the call window was placed wrongly with 480.
    height: 481
    property bool darkMode: mTransferAddressView.isDarkModeEnabled()
    property bool showprogressBar: false
    property int item_height: 54
    property int comboBoxIdx: -1
    property string err_string: ""
    property string search_text: ""
    property int curID: -1
    // Staff and external contacts number their ids apart: a row is the
    // chosen one by both.
    property bool curIsStaff: true
    property bool enableDialButton: false
    property bool bShowPhonePicker: false
    property var arrPhoneNumbers: []
    property bool bSelected: false
    property string curName: ""
    property string curPhoneNumber: ""
    property string curOrganization: ""
    // A transfer of the call waits for its outcome: no sheet offers the
    // choices meanwhile, and the sheet of its target (row and number) says so.
    property bool transferPending: false
    property int pendingID: -1
    property string pendingNumber: ""
    readonly property bool sheetPending: transferPending && curID === pendingID && curPhoneNumber === pendingNumber
    property int minFontSize: 4
    property int maxFontSize: 15


    // Light images are images/<set>_light/<name>.png, dark ones
    // images/<set>_dark/<dark name>.png.
    function image(set, light, dark) {
        return darkMode ? "images/" + set + "_dark/" + dark + ".png" : "images/" + set + "_light/" + light + ".png"
    }

    color: colours.page

    Rectangle {
        id: searchArea
        objectName: "searchArea"
        width: parent.width
        height: 90
        z: 1
        color: colours.panel

        Rectangle {
            id: rect1
            y: 10
            width: parent.width
            height: 30
            color: colours.panel

            PressImage {
                id: return_button
                objectName: "return_button"
                width: 30
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                source: root.image("transfer", "transfer_icon44purple_return_default",
                                   "transfer_icon44_return_default_dark")
                onClicked: mTransferAddressView.slot_return_click()
            }

            Rectangle {
                id: searchRECT
                objectName: "searchRECT"
                x: 30
                width: dialer_button.visible ? parent.width - 68 : parent.width - 36
                height: 30
                radius: 15
                border.width: 1
                border.color: colours.line
                color: colours.field

                Image {
                    id: searchImg
                    objectName: "searchImg"
                    x: 12
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    source: root.image("address", "search_light", "search_dark")
                }

                TextInput {
                    id: searchText
                    objectName: "searchText"
                    x: 30
                    width: parent.width - 38
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: 1
                    clip: true
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    color: colours.text
                    selectByMouse: true
                    text: root.search_text
                    onTextChanged: {
                        console.log("onTextChanged")
                        mTransferAddressView.slot_update_searchtext(text)
                    }
                }
            }

            PressImage {
                id: dialer_button
                objectName: "dialer_button"
                x: parent.width - 36
                width: 30
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                visible: searchText.text !== ""
                enabled: root.enableDialButton
                source: enabled ? root.image("transfer", "transfer_icon44_dial_default",
                                             "transfer_icon44_dial_default_dark")
                                : root.image("transfer", "transfer_icon44_dial_disabled",
                                             "transfer_icon44_dial_disabled_dark")
                onClicked: {
                    root.curID = -1
                    root.curName = searchText.text
                    root.curPhoneNumber = searchText.text
                    root.curOrganization = ""
                    root.bSelected = true
                }
            }
        }

        DropDown {
            id: myComboBox
            objectName: "myComboBox"
            x: 8
            y: 50
            width: parent.width - 16
            height: 30
            model: myDeparts
            darkMode: root.darkMode
            current: root.comboBoxIdx
            enabled: root.comboBoxIdx !== -1
            maxListHeight: 240
            onChosen: function(index) {
                root.comboBoxIdx = index
                mTransferAddressView.slot_combox_changedValue(index)
            }
        }
    }

    ListView {
        id: listView
        objectName: "listView"
        y: 90
        width: parent.width
        height: parent.height - 90
        clip: true
        visible: root.err_string === ""
        flickDeceleration: 1500
        maximumFlickVelocity: 1500
        model: myContacts

        header: Rectangle {
            width: listView.width
            height: 1
            color: colours.line
        }

        section.property: "sec"
        section.delegate: Rectangle {
            id: secFrame
            required property string section
            objectName: "secFrame"
            width: listView.width
            height: 36
            color: root.color
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: secFrame.section
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: colours.faint
            }
            Rectangle {
                y: 35
                width: parent.width
                height: 1
                color: colours.line
            }
        }

        delegate: Rectangle {
            id: row
            required property var model
            required property string name
            required property string depart
            required property string status
            required property var phonenumber
            required property bool isStaff
            readonly property int entryId: model.Id
            objectName: "row" + entryId
            width: listView.width
            height: root.item_height
            color: entryId === root.curID && isStaff === root.curIsStaff ? colours.selected
                                                                      : colours.panel

            Item {
                id: rowContent
                anchors.fill: parent

                Text {
                    id: item_main
                    x: 12
                    y: 9
                    width: parent.width - 24
                    text: row.name
                    textFormat: Text.StyledText
                    elide: Text.ElideRight
                    font.family: "MS Gothic"
                    font.pixelSize: 15
                    color: colours.text
                }
                Text {
                    id: item_secondary
                    x: 12
                    y: 28
                    width: parent.width - 24
                    text: row.depart
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: "MS Gothic"
                    font.pixelSize: 15
                    color: colours.faint
                }
                Text {
                    objectName: "status"
                    x: 12
                    y: 28
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignRight
                    text: row.status
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 15
                    color: root.darkMode ? "#EA5455" : "#e6675a"
                }
                Rectangle {
                    y: parent.height - 1
                    width: parent.width
                    height: 1
                    color: colours.line
                }
            }

            PressArea {
                target: rowContent
                onClicked: {
                    console.log("Item clicked:", row.name, "Id :", row.entryId, "curOrganization :", row.depart)
                    const numbers = row.phonenumber
                    root.curID = row.entryId
                    root.curIsStaff = row.isStaff
                    root.curName = row.name
                    root.curOrganization = row.depart
                    // A row without a number is only marked: there is nothing to transfer to.
                    if (numbers.length === 0)
                        return
                    root.curPhoneNumber = numbers[0]
                    if (numbers.length > 1) {
                        root.arrPhoneNumbers = numbers
                        root.bShowPhonePicker = true
                    } else {
                        root.bSelected = true
                    }
                }
            }
        }
    }

    ErrorPane {
        id: err_area
        objectName: "err_area"
        y: 90
        width: parent.width
        height: parent.height - 90
        color: root.color
        darkMode: root.darkMode
        text: root.err_string
        onRetry: mTransferAddressView.slot_reload_click()
    }

    LoadSpinner {
        id: progressBar
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        active: root.showprogressBar
        dark: root.darkMode
    }

    // The sheets: a layer dims the page and takes every press while one is shown.
    Rectangle {
        id: dimming
        objectName: "dimming"
        x: 2
        y: 2
        width: parent.width - 4
        height: parent.height - 4
        z: 2
        color: Qt.rgba(0, 0, 0, 0.4)
        visible: root.bSelected || root.bShowPhonePicker
        MouseArea {
            anchors.fill: parent
            onClicked: {}
        }
    }

    Rectangle {
        id: phonePickerSheet
        objectName: "phonePickerSheet"
        x: 2
        y: parent.height - 180
        width: parent.width - 4
        height: 180
        z: 3
        visible: root.bShowPhonePicker
        color: colours.panel

        Rectangle {
            width: parent.width
            height: 33
            color: colours.panel

            FittedTitle {
                id: phone_picker_name
                objectName: "phone_picker_name"
                width: parent.width - 40
                anchors.centerIn: parent
                maxFontSize: root.maxFontSize
                minFontSize: root.minFontSize
                text: root.curName
                textFormat: Text.StyledText
                color: colours.text
            }
            PressImage {
                objectName: "phonePickerClose"
                x: 6
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: root.image("transfer", "transfer_icon24_close_default", "transfer_icon24_close_default_dark")
                onClicked: {
                    root.curID = -1
                    root.curName = ""
                    root.bShowPhonePicker = false
                }
            }
            PressImage {
                objectName: "phonePickerTick"
                x: parent.width - width - 6
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: root.image("transfer", "transfer_icon24_tick_default", "transfer_icon24_tick_default_dark")
                onClicked: {
                    const i = phone_picker.currentIndex
                    if (i >= 0 && i < root.arrPhoneNumbers.length)
                        root.curPhoneNumber = root.arrPhoneNumbers[i]
                    root.bShowPhonePicker = false
                    root.bSelected = true
                }
            }
        }

        Rectangle {
            y: 34
            width: parent.width
            height: 146
            color: colours.panel

            FontMetrics {
                id: fontMetrics
            }
            Tumbler {
                id: phone_picker
                objectName: "phone_picker"
                anchors.fill: parent
                model: root.arrPhoneNumbers
                delegate: Label {
                    required property string modelData
                    required property int index
                    text: modelData
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // The default font may be given in points only.
                    font.pixelSize: 1.25 * (fontMetrics.font.pixelSize > 0 ? fontMetrics.font.pixelSize
                                                                           : fontMetrics.font.pointSize * 4 / 3)
                    color: colours.text
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (phone_picker.visibleItemCount / 2)
                }
            }
        }
    }

    Rectangle {
        id: transferSheet
        objectName: "transferSheet"
        x: 2
        y: parent.height - 180
        width: parent.width - 4
        height: 180
        z: 3
        visible: root.bSelected
        color: colours.panel

        Rectangle {
            width: parent.width
            height: 33
            color: colours.panel

            FittedTitle {
                id: dial_name
                objectName: "dial_name"
                width: parent.width - 40
                anchors.centerIn: parent
                maxFontSize: root.maxFontSize
                minFontSize: root.minFontSize
                text: root.curName + (root.sheetPending ? "へ転送中" : "へ転送")
                textFormat: Text.StyledText
                color: colours.text
            }
            PressImage {
                id: cancel_select_button
                objectName: "cancel_select_button"
                x: parent.width - width - 6
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: root.image("transfer", "transfer_icon24_close_default", "transfer_icon24_close_default_dark")
                onClicked: {
                    root.curID = -1
                    root.curName = ""
                    root.bSelected = false
                }
            }
        }
        Rectangle {
            y: 33
            width: parent.width
            height: 1
            color: colours.line
        }

        Rectangle {
            id: bottomRect
            objectName: "bottomRect"
            y: 34
            width: parent.width
            height: 146
            color: colours.panel

            TransferChoice {
                id: left_button
                objectName: "left_button"
                label: "話してから転送"
                source: root.image("transfer", "transfer_icon100_transfer1_default",
                                   "transfer_icon100_transfer1_default_dark")
                color: colours.panel
                textColor: colours.text
                enabled: !root.transferPending
                onClicked: mTransferAddressView.slot_attend_transfer_invite(root.curID, root.curName,
                                                                          root.curPhoneNumber, root.curOrganization)
            }
            TransferChoice {
                id: right_button
                objectName: "right_button"
                x: parent.width / 2
                label: "すぐに転送"
                source: root.image("transfer", "transfer_icon100_transfer2_default",
                                   "transfer_icon100_transfer2_default_dark")
                color: colours.panel
                textColor: colours.text
                enabled: !root.transferPending
                onClicked: mTransferAddressView.slot_transfer(root.curID, root.curName, root.curPhoneNumber,
                                                            root.curOrganization)
            }
        }
    }

    // One half of the transfer sheet's button row: an icon a third of the
    // half each way and its label below; the whole half takes the pressed look.
    component TransferChoice: Rectangle {
        id: choice
        property string label
        property alias source: icon.source
        property color textColor
        signal clicked()
        width: parent.width / 2
        height: parent.height

        Image {
            id: icon
            width: choice.width / 3
            height: choice.height / 3
            anchors.centerIn: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            opacity: choice.enabled ? 1 : 0.4
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: choice.height / 6 + 20
            horizontalAlignment: Text.AlignHCenter
            text: choice.label
            textFormat: Text.PlainText
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: choice.enabled ? choice.textColor : "#888888"
        }
        PressArea {
            onClicked: choice.clicked()
        }
    }
}
