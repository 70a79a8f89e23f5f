import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen finds Colours at the resource root.
import "qrc:/"

// Terms of use: a title bar, the terms text with a link to the full terms,
// and on a first start the agree / disagree buttons.
Item {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mTermsView.isDarkModeEnabled()
    property bool hasButtons: true

    readonly property string agreementUrl: "https://www.vaveziz.jp/agreement.html"
    readonly property string termsText:
        "本規約は、VavezIZサービスの運営者（以下「当社」）が提供するAIサービス、"
        + "AI電話サービスおよびこれらに関連するサービス（以下「本サービス」）の"
        + "ご利用条件を定めるものです。<br><br>"
        + "本規約は、お客様が本アプリケーションその他の方法で本サービスを"
        + "利用するすべての場合に適用されます。<br><br><br>"
        + "<a href=\"" + agreementUrl + "\"><font color='#1356CC'>VavezIZサービス利用規約</font></a>"

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        anchors.top: parent.top
        width: parent.width
        height: 33
        color: colours.accent

        Text {
            objectName: "titleText"
            anchors.centerIn: parent
            text: "VavezIZサービス利用規約"
            textFormat: Text.PlainText
            font.family: "MS Gothic"
            font.pixelSize: 15
            color: colours.titleText
        }
    }

    Rectangle {
        id: body
        objectName: "termsBody"
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.hasButtons ? 50 : 0
        width: parent.width
        color: colours.section

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            anchors.topMargin: 40
            contentWidth: width
            contentHeight: termsEdit.paintedHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            TextEdit {
                id: termsEdit
                objectName: "termsText"
                width: flick.width
                readOnly: true
                selectByMouse: false
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                font.family: "MS Gothic"
                font.pixelSize: 15
                color: colours.strongText
                text: root.termsText
                onLinkActivated: function(link) {
                    console.log("onTextChanged")
                    Qt.openUrlExternally(link)
                }
            }

            ScrollBar.vertical: ScrollBar {}
        }
    }

    Rectangle {
        id: buttonBar
        objectName: "buttonBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 50
        visible: root.hasButtons
        color: root.darkMode ? "#1C1C1E" : "#F2F2F7"

        component BarButton: RoundButton {
            id: barButton
            property bool dark: false
            width: 90
            height: 30
            radius: 15
            font.family: "MS Gothic"
            font.pixelSize: 15
            opacity: pressed ? 0.7 : 1
            scale: pressed ? 0.9 : 1
            contentItem: Text {
                text: barButton.text
                textFormat: Text.PlainText
                font: barButton.font
                color: barButton.dark ? "#0086FF" : "#4283F1"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 15
                color: barButton.dark ? "#1C1C1E" : "#F1F2F6"
            }
        }

        BarButton {
            objectName: "disagressbutton"
            dark: root.darkMode
            visible: root.hasButtons
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 24
            text: "同意しない"
            onClicked: mTermsView.slot_disagressbutton_click()
        }

        BarButton {
            objectName: "agressbutton"
            dark: root.darkMode
            visible: root.hasButtons
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 24
            text: "同意する"
            onClicked: mTermsView.slot_agressbutton_click()
        }
    }
}
