import QtQuick
import QtQuick.Controls

// The settings list: account, about the service, other settings.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mSettingView.isDarkModeEnabled()
    property string loginType: ""
    property string loginName: ""
    property int secIndex: -1
    property bool debugMode: false
    property int ssfontsize: 12
    property int sfontsize: 14
    property int bfontsize: 15
    readonly property color rowColor: darkMode ? "#283046" : "#FFFFFF"
    readonly property color selectedColor: darkMode ? "#343D55" : "#ebebeb"
    readonly property color titleColor: darkMode ? "#B4B7BD" : "#333333"
    readonly property color lineColor: darkMode ? "#3B4253" : "#e1e1e1"
    color: darkMode ? "#151D32" : "#fbfbfb"

    Column {
        width: parent.width
        spacing: 8

        Column {
            width: parent.width
            SectionHeader { text: "アカウント設定" }
            Rectangle {
                width: parent.width
                height: 40
                color: root.secIndex === 0 ? root.selectedColor : root.rowColor
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.loginType
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: root.bfontsize
                    color: root.titleColor
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width / 2
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideLeft
                    text: root.loginName
                    textFormat: Text.PlainText
                    font.family: "MS Gothic"
                    font.pixelSize: root.sfontsize
                    color: root.darkMode ? "#676D7D" : "#999999"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        root.secIndex = 0
                        mSettingView.slot_account_click()
                    }
                }
            }
            Separator {}
            Rectangle {
                width: parent.width
                height: 40
                color: root.rowColor
                Text {
                    id: logoutText
                    anchors.centerIn: parent
                    text: qsTr("ログアウト")
                    font.family: "MS Gothic"
                    font.pixelSize: root.bfontsize
                    color: root.darkMode ? "#7367F0" : "#655cd0"
                    opacity: logoutArea.pressed ? 0.7 : 1
                    scale: logoutArea.pressed ? 0.9 : 1
                }
                MouseArea {
                    id: logoutArea
                    anchors.fill: parent
                    onClicked: mSettingView.slot_logoutbutton_click()
                }
            }
        }

        Column {
            width: parent.width
            SectionHeader { text: "VavezIZについて" }
            LinkRow {
                text: "バージョン情報"
                number: 1
                onClicked: mSettingView.slot_aboutbutton_click()
            }
            Separator {}
            LinkRow {
                text: "利用規約"
                number: 2
                onClicked: mSettingView.slot_termsbutton_click()
            }
        }

        Column {
            width: parent.width
            SectionHeader { text: "その他設定" }
            LinkRow {
                text: "メディア設定"
                number: 3
                onClicked: mSettingView.slot_mediasetting_click()
            }
            Separator {}
            Rectangle {
                width: parent.width
                height: 40
                color: root.rowColor
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "デバッグモード"
                    font.family: "MS Gothic"
                    font.pixelSize: root.sfontsize
                    color: root.titleColor
                }
                Text {
                    anchors.right: debugSwitch.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: debugSwitch.checked ? "詳細" : "一般"
                    font.family: "MS Gothic"
                    font.pixelSize: root.sfontsize
                    color: root.titleColor
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        root.secIndex = 4
                        mSettingView.slot_debugbutton_click(debugSwitch.checked)
                    }
                }
                Switch {
                    id: debugSwitch
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    checked: root.debugMode
                    onToggled: {
                        root.secIndex = 4
                        mSettingView.slot_debugbutton_click(checked)
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 40
                color: root.rowColor
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    text: debugSwitch.checked ? "アプリに障害が発生したときに有用なアプリケーションログの詳細な保存設定"
                                              : "自動的にパソコンに保存されるアプリケーションログの保存設定"
                    font.family: "MS Gothic"
                    font.pixelSize: root.ssfontsize
                    color: "#808080"
                }
            }
            Separator {}
        }
    }

    component SectionHeader: Text {
        x: 8
        height: 34
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: root.sfontsize
        color: root.darkMode ? "#676D7D" : "#999999"
    }

    component Separator: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: root.lineColor
    }

    component LinkRow: Rectangle {
        id: link
        property string text
        property int number
        signal clicked()
        width: parent ? parent.width : 0
        height: 40
        color: root.secIndex === number ? root.selectedColor : root.rowColor
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            font.family: "MS Gothic"
            font.pixelSize: root.bfontsize
            color: root.titleColor
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "›"
            font.pixelSize: 20
            color: root.darkMode ? "#B4B7BD" : "#909090"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.secIndex = link.number
                link.clicked()
            }
        }
    }
}
