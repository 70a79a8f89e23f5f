import QtQuick
// Loaded as "qrc:<file>", the screen finds its components (PressArea, ...)
// at the resource root.
import "qrc:/"

// The navigation bar: the logo (a click folds the bar to 60 px and back),
// the three tabs and the keypad button.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: bMinSize ? 60 : 130
    height: 480
    visible: true
    property bool darkMode: mControlView.isDarkModeEnabled()
    property bool isMacOS: mControlView.isMacOS()
    property bool bMinSize: false
    property int selectIdx: 0
    color: colours.section

    component Tab: Rectangle {
        id: tab
        property int index: 0
        property string label: ""
        property string icon: ""
        readonly property bool selected: root.selectIdx === index
        signal clicked()
        x: 2
        width: root.width - 4
        height: 50
        color: root.color

        Image {
            objectName: "tabIcon" + tab.index
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            // Drawn at 44 x 44: the image loads at that size.
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: root.darkMode
                    ? "images/tab_dark/tabbar_icon44_" + tab.icon + (tab.selected ? "_selected" : "_normal") + "_dark.png"
                    : "images/tab_light/tabbar_icon44_" + tab.icon + (tab.selected ? "_selected" : "_normal") + ".png"
        }
        Text {
            objectName: "tabLabel" + tab.index
            x: 50
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
            visible: !root.bMinSize
            text: tab.label
            textFormat: Text.PlainText
            font.family: "MS Gothic"
            // macOS's points are the screen's pixels.
            font.pixelSize: root.isMacOS ? 14 : 12
            color: tab.selected ? colours.accent
                                : (root.darkMode ? "#D0D2D6" : "#959595")
        }
        PressArea {
            onClicked: {
                root.selectIdx = tab.index
                tab.clicked()
            }
        }
    }

    Rectangle {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 1
        color: colours.line
    }

    Image {
        id: logo
        objectName: "logo"
        y: 10
        width: root.bMinSize ? 42 : 94
        height: 37
        // Drawn at 204 x 74 (narrow 90 x 74): the image loads at that size.
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: root.bMinSize ? 0 : -6
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: root.bMinSize
                ? (root.darkMode ? "images/login_dark/login_onlyicon_logo_dark.png" : "images/login_light/login_onlyicon_logo.png")
                : (root.darkMode ? "images/login_dark/login_icon20474_logo_dark.png" : "images/login_light/login_icon20474_logo.png")
        PressArea {
            onClicked: {
                root.bMinSize = !root.bMinSize
                mControlView.slot_minsize_click(root.bMinSize)
            }
        }
    }

    Tab {
        objectName: "tab0"
        index: 0
        y: 70
        label: "電話帳"
        icon: "outside"
        onClicked: mControlView.slot_address_click()
    }
    Tab {
        objectName: "tab1"
        index: 1
        y: 120
        label: "履歷"
        icon: "history"
        onClicked: mControlView.slot_history_click()
    }
    Tab {
        objectName: "tab2"
        index: 2
        y: 170
        label: "設定"
        icon: "setting"
        onClicked: mControlView.slot_setting_click()
    }

    Image {
        objectName: "keypadButton"
        width: 40
        height: 40
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: root.darkMode ? "images/tab_dark/call_dark.png" : "images/tab_light/call_light.png"
        PressArea {
            onClicked: {
                console.log("keypadButton click")
                mControlView.slot_keypad_click()
            }
        }
    }
}
