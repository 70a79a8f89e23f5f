import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"

// The company directory: search and department filter above a list in kana
// sections. Names arrive as styled text (escaped, with the search highlight);
// every other text is plain.
Rectangle {
    id: root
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
    property bool menuOpen: false
    color: darkMode ? "#151D32" : "#fbfbfb"

    Rectangle {
        id: searchArea
        width: parent.width
        height: 90
        z: 1
        color: root.darkMode ? "#283046" : "#FFFFFF"

        TextField {
            id: searchField
            objectName: "searchText"
            x: 8
            y: 10
            width: parent.width - 16
            height: 30
            text: root.search_text
            placeholderText: "検索"
            font.family: "MS Gothic"
            font.pixelSize: 14
            color: root.darkMode ? "#B4B7BD" : "#333333"
            placeholderTextColor: root.darkMode ? "#676D7D" : "#999999"
            background: Rectangle {
                radius: 15
                color: root.darkMode ? "#3F4860" : "#ebebeb"
                border.color: root.darkMode ? "#3B4253" : "#e1e1e1"
            }
            onTextChanged: mAddressView.slot_update_searchtext(text)
            onActiveFocusChanged: if (activeFocus) root.menuOpen = false
        }

        PlainComboBox {
            id: departCombo
            objectName: "departCombo"
            x: 8
            y: 50
            width: parent.width - 16
            height: 30
            model: myDeparts
            textRole: "name"
            enabled: root.comboBoxIdx !== -1
            currentIndex: root.comboBoxIdx
            font.family: "MS Gothic"
            font.pixelSize: 14
            background: Rectangle {
                radius: 15
                color: root.darkMode ? "#3F4860" : "#ebebeb"
                border.color: root.darkMode ? "#3B4253" : "#e1e1e1"
            }
            onActivated: function(index) {
                root.comboBoxIdx = index
                root.menuOpen = false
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
        onMovementStarted: root.menuOpen = false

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
            required property var model
            required property string name
            required property string depart
            required property bool isStaff
            readonly property int entryId: model.Id
            width: listView.width
            height: root.item_height
            color: entryId === root.curID ? (root.darkMode ? "#343D55" : "#ebebeb") : (root.darkMode ? "#283046" : "#FFFFFF")

            Text {
                x: 12
                y: 9
                width: parent.width - 24
                text: row.name
                textFormat: Text.StyledText
                elide: Text.ElideRight
                font.family: "MS Gothic"
                font.pixelSize: 15
                color: root.darkMode ? "#B4B7BD" : "#333333"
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
                color: root.darkMode ? "#676D7D" : "#999999"
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: root.darkMode ? "#3B4253" : "#e1e1e1"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    root.menuOpen = false
                    root.curID = row.entryId
                    mAddressView.slot_didselect_row_at(row.entryId, row.name, row.isStaff)
                }
            }
        }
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

    BusyIndicator {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        visible: root.showprogressBar
        running: visible
    }

    // The function button unfolds the add and reload buttons.
    RoundIconButton {
        id: funcButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 50
        visible: listView.visible
        glyph: "⋯"
        onClicked: {
            root.menuOpen = !root.menuOpen
            searchField.focus = false
        }
    }
    RoundIconButton {
        anchors.horizontalCenter: funcButton.horizontalCenter
        anchors.bottom: funcButton.top
        visible: funcButton.visible && root.menuOpen
        glyph: "+"
        onClicked: {
            root.menuOpen = false
            root.curID = 0
            mAddressView.slot_didselect_row_at(0, "", false)
        }
    }
    RoundIconButton {
        anchors.right: funcButton.left
        anchors.verticalCenter: funcButton.verticalCenter
        visible: funcButton.visible && root.menuOpen
        glyph: "↻"
        onClicked: {
            root.menuOpen = false
            mAddressView.slot_reload_click()
        }
    }
}
