import QtQuick
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (RetryButton, StatusDot, ...) in: they come from the resource root.
import "qrc:/"

// The call history under date headers. Scrolling near the end asks for the
// next page. Every text from the service is plain text.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mHistoryView.isDarkModeEnabled()
    property bool showprogressBar: false
    property int item_height: 54
    property string err_string: ""
    property string err_title: ""
    property int curIndex: -1
    property bool retry_button_enabled: true
    property int right_padding: 8
    property int button_width: 20
    readonly property string imageSet: darkMode ? "dark" : "light"
    color: colours.page

    ListView {
        id: listView
        objectName: "listView"
        anchors.fill: parent
        clip: true
        visible: root.err_string === ""
        flickDeceleration: 1500
        maximumFlickVelocity: 1500
        model: myHistory

        function scrollToIndex(idx) {
            positionViewAtIndex(idx, ListView.SnapPosition)
        }

        // The next page is asked for once the bottom edge comes within five
        // rows of the end of what is loaded, measured on the real heights of
        // rows and date headers; also when what is loaded does not fill the
        // list, since the user cannot scroll any further then.
        readonly property int headerHeight: 36
        function askForMoreAtTheEnd() {
            if (!visible || count === 0)
                return
            const dates = myHistory.getTotalCount() - count
            const loaded = count * root.item_height + dates * headerHeight
            if (contentY - originY + height >= loaded - 5 * root.item_height)
                mHistoryView.slot_get_nextpage_data()
        }
        onContentYChanged: askForMoreAtTheEnd()
        onCountChanged: askForMoreAtTheEnd()
        onHeightChanged: askForMoreAtTheEnd()
        onVisibleChanged: askForMoreAtTheEnd()

        section.property: "startAtDate"
        section.delegate: Rectangle {
            required property string section
            width: listView.width
            height: listView.headerHeight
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
            required property int index
            required property int id
            required property bool answered
            required property bool dialout
            required property string main
            required property string secondary
            required property string startAtTime
            required property string lastAction
            required property bool isNewContact
            width: listView.width
            height: root.item_height
            color: index === root.curIndex ? colours.selected
                                           : colours.panel

            Image {
                objectName: "dialoutIcon"
                x: 8
                y: 14
                width: 12
                height: 12
                visible: row.dialout
                source: "qrc:/images/history_" + root.imageSet + "/dialout_" + root.imageSet + ".png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            Text {
                x: 30
                y: 9
                width: parent.width - 30 - 84
                text: row.main
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: "MS Gothic"
                font.pixelSize: 15
                color: row.answered ? colours.text : "#EA5455"
            }
            Text {
                x: 30
                y: 28
                width: parent.width - 30 - 84
                text: row.secondary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: "MS Gothic"
                font.pixelSize: 15
                color: colours.faint
            }
            Text {
                y: 12
                anchors.horizontalCenter: pill.horizontalCenter
                text: row.startAtTime
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 12
                color: colours.text
            }
            Rectangle {
                id: pill
                objectName: "statusPill"
                y: 28
                height: 20
                radius: 10
                width: pillText.implicitWidth + 20
                anchors.right: parent.right
                anchors.rightMargin: 2 * root.right_padding + root.button_width
                color: root.darkMode ? "#384056" : "#f2f2f2"
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: row.lastAction
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: 12
                    color: root.darkMode ? "#B4B7BD" : "#909095"
                }
            }
            Image {
                objectName: "addContactIcon"
                width: root.button_width
                height: root.button_width
                anchors.right: parent.right
                anchors.rightMargin: root.right_padding
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isNewContact
                source: "qrc:/images/history_" + root.imageSet + "/add_" + root.imageSet + ".png"
                smooth: true
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: colours.line
            }
            PressArea {
                onClicked: {
                    console.log("Item clicked:", row.id, "index :", row.index)
                    root.curIndex = row.index
                    mHistoryView.slot_didselect_row_at(row.index)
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
        retryVisible: root.retry_button_enabled
        onRetry: mHistoryView.slot_reload_click()
    }

    LoadSpinner {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        active: root.showprogressBar
        dark: root.darkMode
    }
}
