import QtQuick
// Loaded as "qrc:<file>", the screen finds Colours at the resource root.
import "qrc:/"

// Version information: the client, the SIP library and, away from the
// production service, the account server in use.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mAboutView.isDarkModeEnabled()
    property string str_version: ""
    property string linphone_version: ""
    property string sdk_version: "linphone SDK "
    property bool showServerFlag: false
    property string serveraddr: "xxx.xxx.xxx"
    property int sfontsize: 12
    property int bfontsize: 15
    property int heightunit: 20
    color: colours.section

    Rectangle {
        id: topbar
        objectName: "topbar"
        width: parent.width
        height: 33
        color: colours.accent
        Text {
            width: 270
            height: 33
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "バージョン情報"
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: colours.titleText
        }
    }

    Image {
        id: image
        objectName: "image"
        y: 3 * root.heightunit
        width: root.width - 16
        height: 2.5 * root.heightunit
        anchors.horizontalCenter: parent.horizontalCenter
        sourceSize: Qt.size(204, 74) // qmllint disable type
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: root.darkMode ? "images/login_dark/login_icon20474_logo_dark.png"
                              : "images/login_light/login_icon20474_logo.png"
    }
    Line { objectName: "logo_text"; y: 6 * root.heightunit; text: "- AI電話応対・取次サービス -"; font.pixelSize: root.sfontsize }
    Line { y: 11 * root.heightunit; visible: root.showServerFlag; text: "サーバー" }
    Line { y: 12 * root.heightunit; visible: root.showServerFlag; text: root.serveraddr }
    Line { objectName: "ver_text"; y: 15 * root.heightunit; text: root.str_version }
    Line { y: 16 * root.heightunit; text: root.sdk_version + root.linphone_version }
    Line {
        y: 18 * root.heightunit
        height: 3 * root.heightunit
        wrapMode: Text.Wrap
        text: "© VavezIZ. 通話機能に liblinphone (GNU GPL v3) を使用しています。"
        font.pixelSize: root.sfontsize
    }

    component Line: Text {
        width: root.width - 30
        height: root.heightunit
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.family: "MS Gothic"
        font.pixelSize: root.bfontsize
        color: colours.heading
    }
}
