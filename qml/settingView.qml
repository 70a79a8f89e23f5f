import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PressArea, ...) in: they come from the resource root.
import "qrc:/"

// The settings list: account, about the service, other settings. Three
// sections of a fixed height, one under the other.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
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

    readonly property real sectionHeight: height >= 140 ? 140 : height
    readonly property real rowHeight: 40
    color: colours.page

    function rowFill(number) {
        return secIndex === number ? colours.selected : colours.panel
    }

    component Section: Item {
        default property alias items: sectionFill.data
        width: root.width
        height: root.sectionHeight
        Rectangle {
            id: sectionFill
            anchors.fill: parent
            color: colours.page
        }
    }

    component SectionHeader: Text {
        x: 8
        y: 8
        verticalAlignment: Text.AlignVCenter
        font.family: "MS Gothic"
        font.pixelSize: root.sfontsize
        color: colours.faint
    }

    // A line under a header, between rows (from x 8) or at a section's end.
    component Separator: Rectangle {
        width: (parent ? parent.width : 0) - x
        height: 1
        color: colours.line
    }

    component RowTitle: Text {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        font.family: "MS Gothic"
        font.pixelSize: root.bfontsize
        color: colours.text
    }

    // A row that opens a page in the right pane.
    component DetailRow: Rectangle {
        id: detail
        property alias text: title.text
        property int number: -1
        signal clicked()
        width: parent ? parent.width : 0
        height: root.rowHeight
        color: root.rowFill(number)
        RowTitle {
            id: title
        }
        Image {
            objectName: "arrow"
            anchors.right: parent.right
            anchors.rightMargin: 2
            anchors.verticalCenter: parent.verticalCenter
            width: detail.height * 2 / 3
            height: width
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: root.darkMode ? "images/setting_dark/setting_icon44_return_dark.png"
                                  : "images/setting_light/setting_icon44_return_light.png"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.secIndex = detail.number
                detail.clicked()
            }
        }
    }

    Section {
        id: accountSec
        objectName: "accountSec"
        y: 2

        SectionHeader {
            id: account_header
            objectName: "account_header"
            height: 30
            text: "アカウント設定"
        }
        Separator {
            id: account_separator
            objectName: "account_separator"
            y: account_header.y + account_header.height + 4
        }
        Rectangle {
            id: account_content
            objectName: "account_content"
            y: account_separator.y + 1
            width: parent.width
            height: root.rowHeight
            color: root.rowFill(0)
            RowTitle {
                text: root.loginType
                textFormat: Text.PlainText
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
                color: colours.faint
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    root.secIndex = 0
                    mSettingView.slot_account_click()
                }
            }
        }
        Separator {
            id: account_separator2
            objectName: "account_separator2"
            x: 8
            y: account_content.y + account_content.height
        }
        Rectangle {
            id: account_content2
            objectName: "account_content2"
            y: account_separator2.y + 1
            width: parent.width
            height: root.rowHeight
            color: colours.panel
            Row {
                id: logout_btn
                objectName: "logout_btn"
                anchors.centerIn: parent
                spacing: 5
                Image {
                    id: logout_button
                    objectName: "logout_button"
                    height: account_content2.height - 14
                    width: height
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    source: root.darkMode ? "images/setting_dark/logout_48_dark.png"
                                          : "images/setting_light/logout_48_light.png"
                }
                Text {
                    height: logout_button.height
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("ログアウト")
                    font.family: "MS Gothic"
                    font.pixelSize: root.bfontsize
                    color: colours.accent
                }
            }
            PressArea {
                anchors.fill: parent
                target: logout_btn
                onClicked: mSettingView.slot_logoutbutton_click()
            }
        }
        Separator {
            objectName: "account_separator3"
            y: account_content2.y + account_content2.height
        }
    }

    Section {
        id: aboutSec
        objectName: "aboutSec"
        // Below the first section's height; its own offset of 2 is not counted.
        y: accountSec.height + 8

        SectionHeader {
            id: about_header
            objectName: "about_header"
            height: aboutSec.height / 7
            text: "VavezIZについて"
        }
        Separator {
            id: about_separator
            objectName: "about_separator"
            y: about_header.y + about_header.height + 4
        }
        DetailRow {
            id: about_content
            objectName: "about_content"
            y: about_separator.y + 1
            number: 1
            text: "バージョン情報"
            onClicked: mSettingView.slot_aboutbutton_click()
        }
        Separator {
            id: about_separator2
            objectName: "about_separator2"
            x: 8
            y: about_content.y + about_content.height
        }
        DetailRow {
            id: about_content2
            objectName: "about_content2"
            y: about_separator2.y + 1
            number: 2
            text: "利用規約"
            onClicked: mSettingView.slot_termsbutton_click()
        }
        Separator {
            objectName: "about_separator3"
            y: about_content2.y + about_content2.height
        }
    }

    Section {
        id: mediaSec
        objectName: "mediaSec"
        y: aboutSec.y + aboutSec.height + 8

        SectionHeader {
            id: media_header
            objectName: "media_header"
            height: mediaSec.height / 7
            text: "その他設定"
        }
        Separator {
            id: media_separator
            objectName: "media_separator"
            y: media_header.y + media_header.height + 4
        }
        DetailRow {
            id: media_content
            objectName: "media_content"
            y: media_separator.y + 1
            number: 3
            text: "メディア設定"
            onClicked: mSettingView.slot_mediasetting_click()
        }
        Separator {
            id: media_separator2
            objectName: "media_separator2"
            x: 8
            y: media_content.y + media_content.height
        }
        Rectangle {
            id: media_content2
            objectName: "media_content2"
            y: media_separator2.y + 1
            width: parent.width
            height: root.rowHeight
            color: colours.panel
            Text {
                objectName: "labelTitle"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "デバッグモード"
                font.family: "MS Gothic"
                font.pixelSize: root.sfontsize
                color: colours.text
            }
            Text {
                objectName: "labelMode"
                anchors.right: control.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: control.checked ? "詳細" : "一般"
                font.family: "MS Gothic"
                font.pixelSize: root.sfontsize
                color: colours.text
            }
            MouseArea {
                objectName: "debugRowArea"
                anchors.fill: parent
                onClicked: {
                    root.secIndex = 4
                    mSettingView.slot_debugbutton_click(control.checked)
                }
            }
            Switch {
                id: control
                objectName: "control"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: media_content2.height
                height: media_content2.height / 2
                padding: 0
                checked: root.debugMode
                onToggled: {
                    root.secIndex = 4
                    mSettingView.slot_debugbutton_click(checked)
                }
                indicator: Rectangle {
                    objectName: "track"
                    width: control.width
                    height: control.height
                    radius: height / 2
                    border.width: 1
                    border.color: colours.line
                    color: control.checked ? "#18bf5a" : (root.darkMode ? "#676d7d" : "#ffffff")
                    Rectangle {
                        objectName: "knob"
                        x: control.checked ? parent.width - width : 0
                        width: parent.height
                        height: parent.height
                        radius: height / 2
                        border.width: 1
                        border.color: colours.line
                        color: colours.titleText
                    }
                }
                contentItem: Item {}
            }
        }
        Rectangle {
            id: media_content3
            objectName: "media_content3"
            y: media_content2.y + media_content2.height
            width: parent.width
            height: root.rowHeight
            color: colours.panel
            Text {
                objectName: "debugDescription"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                text: control.checked ? "アプリに障害が発生したときに有用なアプリケーションログの詳細な保存設定"
                                      : "自動的にパソコンに保存されるアプリケーションログの保存設定"
                font.family: "MS Gothic"
                font.pixelSize: root.ssfontsize
                color: "#808080"
            }
        }
        // Below the section's 140 pixels; nothing clips it.
        Separator {
            objectName: "media_separator3"
            y: media_content3.y + media_content3.height
        }
    }
}
