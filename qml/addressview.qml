import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"

// The company directory: search and department filter above a list in kana
// sections. Names arrive as styled text (escaped, with the search highlight);
// every other text is plain.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 481
    property bool darkMode: mAddressView.isDarkModeEnabled()
    property bool showprogressBar: false
    property int item_height: 54
    property int comboBoxIdx: -1
    property string err_title: ""
    property string err_string: ""
    property string search_text: ""
    property int curID: -1
    // A member of staff and an external contact may share an id: the
    // selection is the pair.
    property bool curIsStaff: true
    // The add and reload buttons are shown.
    property bool menuOpen: false
    // The list is being flicked or dragged: the function button steps aside.
    property bool listMoving: false
    readonly property string imageSet: darkMode ? "dark" : "light"
    color: colours.page

    Rectangle {
        id: searchArea
        width: parent.width
        height: 90
        z: 1
        color: colours.panel

        Rectangle {
            id: searchBox
            objectName: "searchBox"
            x: 8
            y: 10
            width: parent.width - 16
            height: 30
            radius: 15
            color: colours.field
            border.width: 1
            border.color: colours.line

            Image {
                objectName: "searchIcon"
                x: 12
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                source: root.darkMode ? "qrc:/images/address_dark/search_dark.png"
                                      : "qrc:/images/address_light/search_light.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }

            TextInput {
                id: searchField
                objectName: "searchText"
                x: 30
                width: parent.width - 44
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 1
                clip: true
                text: root.search_text
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: colours.text
                selectByMouse: true
                onTextChanged: {
                    console.log("onTextChanged")
                    mAddressView.slot_update_searchtext(text)
                    placeholder.visible = text === "" && preeditText === ""
                }
                onPreeditTextChanged: if (preeditText !== "") placeholder.visible = false
                onActiveFocusChanged: {
                    if (activeFocus)
                        root.menuOpen = false
                    else
                        placeholder.visible = text === ""
                }

                Text {
                    id: placeholder
                    objectName: "searchPlaceholder"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "検索"
                    font.family: "MS Gothic"
                    font.pixelSize: 14
                    color: colours.faint
                }
            }
        }

        DropDown {
            id: departCombo
            objectName: "departCombo"
            x: 8
            y: 50
            width: parent.width - 16
            height: 30
            model: myDeparts
            darkMode: root.darkMode
            current: root.comboBoxIdx
            enabled: root.comboBoxIdx !== -1
            // Nine rows of 28 already scroll (the limit is written as 40 x 6).
            maxListHeight: 40 * 6
            popupSidePadding: 12
            // The box opens the list, and folds the add/reload menu.
            onOpening: {
                console.log("ComboBox clicked")
                root.menuOpen = false
            }
            onChosen: function(index) {
                root.comboBoxIdx = index
                mAddressView.slot_combox_changedValue(index)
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
        onMovementStarted: {
            root.listMoving = true
            root.menuOpen = false
        }
        onMovementEnded: root.listMoving = false

        function scrollToIndex(idx) {
            positionViewAtIndex(idx, ListView.SnapPosition)
        }

        section.property: "sec"
        section.delegate: Rectangle {
            required property string section
            width: listView.width
            height: 36
            color: root.color
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: parent.section
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: colours.faint
            }
            Rectangle {
                anchors.bottom: parent.bottom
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
            required property bool isStaff
            readonly property int entryId: model.Id
            width: listView.width
            height: root.item_height
            color: entryId === root.curID && isStaff === root.curIsStaff ? colours.selected
                                                                          : colours.panel

            Text {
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
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: colours.line
            }
            PressArea {
                onClicked: {
                    console.log("Item clicked:", row.name, "id :", row.entryId)
                    root.menuOpen = false
                    root.curID = row.entryId
                    root.curIsStaff = row.isStaff
                    mAddressView.slot_didselect_row_at(row.entryId, row.name, row.isStaff)
                }
            }
        }
    }

    // The line along the list's top.
    Rectangle {
        objectName: "listTopLine"
        y: 90
        width: parent.width
        height: 1
        visible: listView.visible
        color: colours.line
    }

    ErrorPane {
        y: 90
        width: parent.width
        height: parent.height - 90
        color: root.color
        darkMode: root.darkMode
        title: root.err_title
        text: root.err_string
        onRetry: mAddressView.slot_reload_click()
    }

    LoadSpinner {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        active: root.showprogressBar
        dark: root.darkMode
    }

    // The function button unfolds the add and reload buttons.
    Item {
        id: funcButton
        objectName: "funcButton"
        width: 60
        height: 60
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 50
        visible: listView.visible && !root.listMoving

        Image {
            anchors.fill: parent
            source: "qrc:/images/address_" + root.imageSet + "/func_" + root.imageSet
                    + (root.menuOpen ? "_press" : "") + ".png"
        }
        MouseArea {
            anchors.fill: parent
            onPressed: addImage.scale = 0.95
            onReleased: addImage.scale = 1
            onCanceled: addImage.scale = 1
            onClicked: {
                root.menuOpen = !root.menuOpen
                searchField.focus = false
            }
        }
    }
    Item {
        objectName: "addButton"
        width: 60
        height: 60
        anchors.horizontalCenter: funcButton.horizontalCenter
        anchors.bottom: funcButton.top
        visible: funcButton.visible && root.menuOpen
        Image {
            id: addImage
            anchors.fill: parent
            source: "qrc:/images/address_" + root.imageSet + "/add_" + root.imageSet + ".png"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.menuOpen = false
                root.curID = 0
                root.curIsStaff = false
                mAddressView.slot_didselect_row_at(0, "", false)
            }
        }
    }
    Item {
        objectName: "reloadButton"
        width: 60
        height: 60
        anchors.right: funcButton.left
        anchors.verticalCenter: funcButton.verticalCenter
        visible: funcButton.visible && root.menuOpen
        Image {
            anchors.fill: parent
            source: "qrc:/images/address_" + root.imageSet + "/reload_" + root.imageSet + ".png"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.menuOpen = false
                mAddressView.slot_reload_click()
            }
        }
    }
}
