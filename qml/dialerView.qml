import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PlainComboBox, CallPadCell) in: they come from the resource root.
import "qrc:/"

// Dial pad: the number, a 3 x 4 pad, the outbound caller number, the dial
// and delete buttons. Digits, *, #, Backspace, Return and the copy and paste
// shortcuts work from the keyboard.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 481
    property bool darkMode: mDialerView.isDarkModeEnabled()
    property string dialnumbers: ""
    property bool enableComboBox: false
    property int curComboBoxIdx: -1
    property string comboPlaceholder: "通知番号選択"
    property int bfontsize: Math.floor(15 * root.height / 480)
    property int heightunit: Math.floor(root.height / 24)
    property int topbarHeight: heightunit * 7
    property bool padFocus: true
    readonly property int textSize: Math.max(8, Math.min(30, bfontsize))

    color: colours.callWindow

    // Light images are images/dialer_light/<name>.png, dark ones
    // images/dialer_dark/<name>_dark.png.
    function image(name) {
        return darkMode ? "images/dialer_dark/" + name + "_dark.png" : "images/dialer_light/" + name + ".png"
    }

    // What each pad index shows and appends comes from the pads' one table
    // (padKeys).
    function pressPad(index) {
        root.dialnumbers += padKeys.digitAt(index)
        mDialerView.slot_playPadButtonSound(index)
    }

    // Typing goes on after any click on the page.
    function focusPad() {
        root.padFocus = true
        pad.forceActiveFocus()
    }

    Component.onCompleted: pad.forceActiveFocus()

    Rectangle {
        id: topbar
        anchors.top: parent.top
        width: parent.width
        height: root.heightunit * 7
        color: colours.callWindow

        // (Clipped by an item around it: a Text clipping itself draws
        // nothing in this Qt's widget renderer.)
        Item {
            anchors.centerIn: parent
            width: parent.width - 20
            height: parent.height
            clip: true
            Text {
                objectName: "numberText"
                anchors.fill: parent
                text: root.dialnumbers
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: "MS Gothic"
                font.pixelSize: root.textSize
                color: colours.heading
            }
        }
    }

    Item {
        id: pad
        objectName: "pad"
        anchors.top: topbar.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 16
        height: root.heightunit * 11
        focus: root.padFocus

        Keys.onPressed: function(event) {
            if (event.modifiers & Qt.ControlModifier) {
                if (event.key === Qt.Key_C) {
                    mDialerView.slot_right_menu_copy_clicked()
                    event.accepted = true
                } else if (event.key === Qt.Key_V) {
                    mDialerView.slot_right_menu_paste_clicked()
                    event.accepted = true
                }
                return
            }
            console.log("Key  pressed : " + event.key + "text:" + event.text)
            const index = padKeys.indexOfKey(event.key)
            if (index >= 0) {
                console.log("Key " + padKeys.digitAt(index) + " pressed")
                root.pressPad(index)
            } else if (event.key === Qt.Key_Backspace) {
                console.log("Key Backspace pressed")
                if (root.dialnumbers.length > 0)
                    root.dialnumbers = root.dialnumbers.slice(0, -1)
            } else if (event.key === Qt.Key_Return) {
                console.log("Key return pressed")
                mDialerView.slot_dialerbutton_click()
            } else {
                return
            }
            event.accepted = true
        }

        GridLayout {
            id: gridLayout
            anchors.fill: parent
            columns: 3
            rows: 4
            rowSpacing: 0
            columnSpacing: 0

            Repeater {
                model: 12
                CallPadCell {
                    required property int index
                    objectName: "padKey" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 1
                    source: root.image("number_dialbutton14070_normal")
                    label: padKeys.labels[index]
                    labelColor: colours.text
                    labelFont.family: "MS Gothic"
                    labelFont.pixelSize: root.textSize
                    onClicked: {
                        console.log("Button " + (index + 1) + " clicked")
                        root.pressPad(index)
                        root.focusPad()
                    }
                }
            }
        }
    }

    Rectangle {
        id: calloutview
        anchors.top: pad.bottom
        width: parent.width
        height: root.heightunit * 2
        color: colours.callWindow

        Rectangle {
            id: outBox
            objectName: "outBox"
            anchors.centerIn: parent
            width: parent.width - 34
            height: parent.height - 8
            radius: height / 2
            border.width: 1
            border.color: colours.line
            color: colours.inputBox

            PlainComboBox {
                id: combo
                objectName: "outCombo"
                x: 12
                y: 2
                width: outBox.width - 24
                height: outBox.height - 4
                visible: root.enableComboBox
                enabled: root.enableComboBox
                model: outPhoneNumbers
                textRole: "name"
                currentIndex: root.enableComboBox ? root.curComboBoxIdx : -1
                // The row on show, read again whenever the index changes.
                property string shownName: ""
                property string shownScenario: ""
                function readShown() {
                    const row = currentIndex >= 0 ? outPhoneNumbers.get(currentIndex) : null
                    shownName = row ? row.name : ""
                    shownScenario = row ? row.subname : ""
                }
                onCurrentIndexChanged: readShown()
                onCountChanged: readShown()
                Component.onCompleted: readShown()

                background: Rectangle {
                    color: colours.inputBox
                    border.color: "transparent"
                }

                contentItem: Item {
                    Column {
                        anchors.centerIn: parent
                        width: parent.width
                        visible: combo.currentIndex >= 0 && combo.shownScenario !== ""
                        Text {
                            width: parent.width
                            text: combo.shownName
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            font.family: "MS Gothic"
                            font.pixelSize: 14
                            color: colours.text
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width - 44
                            text: combo.shownScenario
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: "MS Gothic"
                            font.pixelSize: 10
                            color: colours.text
                        }
                    }
                    Text {
                        anchors.fill: parent
                        visible: !(combo.currentIndex >= 0 && combo.shownScenario !== "")
                        text: combo.shownName
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.family: "MS Gothic"
                        font.pixelSize: 14
                        color: colours.text
                    }
                }

                indicator: Item {
                    x: combo.width - width - 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: outBox.height - 8
                    Image {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height)
                        height: width
                        source: root.image("number_icon24_select_default")
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                    }
                }

                // The list lies over the box: its own rows, at most four of
                // them in view.
                popup: Popup {
                    objectName: "outList"
                    x: -12
                    y: -2
                    // A list that would reach past the window's edge moves
                    // up into it instead of being cut off.
                    margins: 0
                    width: outBox.width
                    padding: 1
                    background: Rectangle {
                        radius: 15
                        border.width: 1
                        border.color: colours.line
                        color: colours.inputBox
                    }
                    contentItem: ListView {
                        objectName: "outListView"
                        clip: true
                        implicitHeight: Math.min(contentHeight, 160)
                        model: outPhoneNumbers
                        currentIndex: combo.highlightedIndex
                        ScrollIndicator.vertical: ScrollIndicator {}
                        delegate: ItemDelegate {
                            required property var model
                            required property int index
                            width: combo.width
                            height: 40
                            padding: 0
                            readonly property color ink: index === combo.currentIndex ? colours.accent
                                                         : colours.text
                            background: Rectangle {
                                color: colours.inputBox
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 8
                                    anchors.rightMargin: 8
                                    height: 1
                                    opacity: 0.3
                                    color: root.darkMode ? "#5A5F73" : "#CCCCCC"
                                    visible: index < combo.count - 1
                                }
                            }
                            contentItem: Column {
                                padding: 2
                                Text {
                                    width: combo.width - 4
                                    text: model.name
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignHCenter
                                    font.family: "MS Gothic"
                                    font.pixelSize: 14
                                    color: ink
                                }
                                Text {
                                    width: combo.width - 4
                                    text: model.subname !== "" ? model.subname : "---"
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: "MS Gothic"
                                    font.pixelSize: 12
                                    color: ink
                                }
                            }
                            onClicked: {
                                root.curComboBoxIdx = index
                                mDialerView.slot_combox_changedValue(index)
                                combo.popup.close()
                                root.focusPad()
                            }
                        }
                    }
                    onClosed: root.focusPad()
                }

                // The whole box opens and closes the list.
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (combo.popup.visible)
                            combo.popup.close()
                        else
                            combo.popup.open()
                        root.focusPad()
                    }
                }
            }

            Text {
                objectName: "placeholderText"
                anchors.centerIn: parent
                visible: !root.enableComboBox
                text: root.comboPlaceholder
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: root.darkMode ? "#D3D3D2" : "#999999"
            }

            Image {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(outBox.width, outBox.height) - 16
                height: width
                source: root.image("number_icon24_phone_default")
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
        }
    }

    Rectangle {
        id: bottomview
        anchors.top: calloutview.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 16
        height: root.heightunit * 3
        color: colours.callWindow

        Image {
            id: dialButton
            objectName: "dialButton"
            anchors.centerIn: parent
            width: parent.width * 0.7
            height: parent.height * 0.7
            source: root.image("number_icon100_dial_default")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            PressArea {
                anchors.fill: parent
                onClicked: mDialerView.slot_dialerbutton_click()
            }
        }

        Image {
            id: deleteButton
            objectName: "deleteButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(parent.width, parent.height) * 2 / 3
            height: width
            source: root.image("number_icon100_del_default")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true

            // Held for a second, the button clears the whole number.
            // (An animation serves as the one-shot timer: the QtQml types
            // are not known to the build's QML checker here.)
            PauseAnimation {
                id: longPressTimer
                duration: 1000
                onFinished: root.dialnumbers = ""
            }
            // A pointer move restores the look but keeps the timer running.
            PressArea {
                anchors.fill: parent
                onPressed: longPressTimer.restart()
                onReleased: {
                    longPressTimer.stop()
                    root.focusPad()
                }
                onCanceled: longPressTimer.stop()
                onClicked: {
                    console.log("Delete Button clicked")
                    if (root.dialnumbers.length > 0) {
                        root.dialnumbers = root.dialnumbers.slice(0, -1)
                        root.focusPad()
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomvspace
        anchors.top: bottomview.bottom
        width: parent.width
        height: root.heightunit
        color: colours.callWindow
    }
}
