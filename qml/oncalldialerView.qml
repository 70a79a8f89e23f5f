import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/"

// In-call keypad: the in-call screen's caller lines and status, the keys
// pressed so far, twelve keys that sound and send their DTMF digit (also from
// the keyboard), hang-up, and "非表示" back to the in-call page.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mOnCallDialerView.isDarkModeEnabled()
    property string mainLabel: ""
    property string sub1Label: ""
    property string sub2Label: ""
    property string sub3Label: ""
    property string callStatus: ""
    property string numberString: ""
    property int s1fontsize: 20
    property int s2fontsize: 14
    property int bfontsize: 15
    property int heightunit: Math.floor(root.height / 24)
    readonly property int buttonFontSize: Math.max(8, Math.min(30, bfontsize))

    color: colours.callWindow

    // What each pad index shows and appends comes from the pads' one table
    // (padKeys).
    function pressPad(index) {
        root.numberString += padKeys.digitAt(index)
        mOnCallDialerView.slot_playPadButtonSound(index)
    }

    Rectangle {
        id: topbar
        anchors.top: parent.top
        width: parent.width
        height: root.heightunit * 7
        color: colours.accent

        // The main line and sub lines 1 and 3 scroll when too wide.
        CallLine {
            id: mainText
            objectName: "mainText"
            y: root.heightunit * 0.5
            width: parent.width
            height: root.heightunit * 1.5
            text: root.mainLabel
            color: "#FFFFFF"
            pixelSize: root.s1fontsize
        }
        CallLine {
            id: sub1Text
            objectName: "sub1Text"
            y: root.heightunit * 2
            width: parent.width
            height: root.heightunit
            text: root.sub1Label
            color: colours.callSubText
            pixelSize: root.s2fontsize
        }
        CallLine {
            objectName: "sub2Text"
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.heightunit * 3
            width: parent.width - 20
            height: root.heightunit
            visible: root.numberString === ""
            text: root.sub2Label
            color: colours.callSubText
            pixelSize: root.s2fontsize
            marquee: false
        }
        // The keys pressed so far: the newest stand at the right edge; a drag
        // sideways shows the earlier ones.
        Flickable {
            id: flickableText
            objectName: "flickableText"
            x: 10
            y: root.heightunit * 3
            width: parent.width - 20
            height: root.heightunit
            visible: root.numberString !== ""
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            contentWidth: Math.max(width, textElement.contentWidth)
            contentHeight: height
            onWidthChanged: Qt.callLater(scrollToEnd)

            function scrollToEnd() {
                contentX = textElement.contentWidth > width ? textElement.contentWidth - width : 0
            }

            Text {
                id: textElement
                objectName: "textElement"
                width: flickableText.contentWidth
                height: flickableText.height
                text: root.numberString
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                font.family: "MS Gothic"
                font.pixelSize: root.s2fontsize
                color: colours.callSubText
                onTextChanged: Qt.callLater(flickableText.scrollToEnd)
            }
        }
        CallLine {
            id: statusText
            objectName: "statusText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.heightunit * 5
            width: parent.width - 20
            height: root.heightunit
            text: root.callStatus
            color: "#FFFFFF"
            family: "Courier New"
            pixelSize: 16
            marquee: false
        }
        CallLine {
            id: sub3Text
            objectName: "sub3Text"
            y: root.heightunit * 6
            width: parent.width
            height: root.heightunit
            text: root.sub3Label
            color: colours.callSubText
            pixelSize: 10
        }
    }

    Item {
        id: pad
        objectName: "pad"
        y: topbar.height + root.heightunit
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 16
        height: root.heightunit * 11
        focus: true
        Component.onCompleted: pad.forceActiveFocus()

        // Only the twelve keys act; every other key does nothing.
        Keys.onPressed: function(event) {
            const index = padKeys.indexOfKey(event.key)
            if (index < 0)
                return
            console.log("Key " + padKeys.digitAt(index) + " pressed")
            root.pressPad(index)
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
                    source: root.darkMode ? "images/oncall_dialer_dark/call4_icon14070_keyboard_selected_dark.png"
                                          : "images/oncall_dialer_light/call3_icon14070_keyboard_selected.png"
                    label: padKeys.labels[index]
                    labelColor: colours.text
                    labelFont.pixelSize: root.buttonFontSize
                    onClicked: {
                        console.log("Button " + (index + 1) + " clicked")
                        root.pressPad(index)
                        pad.forceActiveFocus()
                    }
                }
            }
        }
    }

    Rectangle {
        id: calloutview
        y: pad.y + pad.height
        width: parent.width
        height: root.heightunit
        color: colours.callWindow
    }

    Rectangle {
        id: bottomview
        objectName: "bottomview"
        y: calloutview.y + calloutview.height
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 16
        height: root.heightunit * 3
        color: colours.callWindow

        Image {
            id: hangupButton
            objectName: "hangupButton"
            anchors.centerIn: parent
            width: parent.width * 0.7
            height: parent.height * 0.7
            source: root.darkMode ? "images/oncall_dark/call1_icon100_hangup_dark.png"
                                  : "images/oncall_light/call1_icon100_hangup.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            PressArea {
                anchors.fill: parent
                onClicked: mOnCallDialerView.slot_hangupbutton_click()
            }
        }

        Text {
            id: nonDisplayButton
            objectName: "nonDisplayButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "非表示"
            font.family: "MS Gothic"
            font.pixelSize: root.buttonFontSize
            color: colours.heading
            PressArea {
                anchors.fill: parent
                onClicked: mOnCallDialerView.slot_nondisplaybutton_click()
            }
        }
    }
}
