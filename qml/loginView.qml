import QtQuick
import QtQuick.Controls
// Loaded as "qrc:<file>", the screen finds its components (PressArea, PressImage, ...)
// at the resource root.
import "qrc:/"

// Login: e-mail and password, or single sign-on with Apple, Google or
// Microsoft; a busy indicator while a password sign-in runs and a waiting
// overlay while a Google or Microsoft sign-in runs.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    property bool darkMode: mLoginView.isDarkModeEnabled()
    property bool showPW: false
    property bool showprogressBar: false
    property bool showAlert: false
    property bool showServerFlag: false
    property string serveraddr: "xxx.xxx.xxx"
    property bool showServerSelect: false
    property bool deleteServerMode: false
    color: colours.window

    // Light images are images/login_light/<name>.png, dark ones
    // images/login_dark/<name>_dark.png.
    function image(name) {
        return darkMode ? "images/login_dark/" + name + "_dark.png" : "images/login_light/" + name + ".png"
    }


    component InputBox: Rectangle {
        property bool dark: false
        width: 224
        height: 30
        radius: 15
        border.width: 1
        border.color: dark ? "#3B4253" : "#E1E1E1"
        color: dark ? "#3F4860" : "#FFFFFF"
    }

    component Placeholder: Text {
        property bool dark: false
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.family: "MS Gothic"
        font.pixelSize: 14
        color: dark ? "#676D7D" : "#999999"
    }

    component PurpleButton: RoundButton {
        id: purpleButton
        property bool dark: false
        font.family: "MS Gothic"
        contentItem: Text {
            text: purpleButton.text
            textFormat: Text.PlainText
            font: purpleButton.font
            color: "#FFFFFF"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 15
            color: purpleButton.dark ? (purpleButton.pressed ? "#7060F0" : "#7367F0")
                                     : (purpleButton.pressed ? "#6050c0" : "#7266da")
        }
    }

    Image {
        objectName: "logoImage"
        y: 55
        width: 204
        height: 37
        anchors.horizontalCenter: parent.horizontalCenter
        // The drawing is 204 by 74: it shows at half size, aspect kept.
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: root.image("login_icon20474_logo")

        MouseArea {
            anchors.fill: parent
            onClicked: mLoginView.slot_logoImage_click()
        }
    }

    Text {
        objectName: "logoLabel"
        y: 112
        width: 102
        height: 21
        anchors.horizontalCenter: parent.horizontalCenter
        text: "ログイン"
        textFormat: Text.PlainText
        font.family: "MS Gothic"
        font.pixelSize: 16
        color: colours.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter

        MouseArea {
            anchors.fill: parent
            onClicked: mLoginView.slot_logoLabel_click()
        }
    }

    InputBox {
        objectName: "emailBox"
        y: 153
        anchors.horizontalCenter: parent.horizontalCenter
        dark: root.darkMode

        TextInput {
            id: emailText
            objectName: "emailText"
            width: 204
            height: parent.height
            anchors.centerIn: parent
            verticalAlignment: TextInput.AlignVCenter
            font.family: "MS Gothic"
            font.pixelSize: 12
            color: colours.text
            clip: true
            focus: true
            activeFocusOnTab: true
            Keys.onReturnPressed: {
                console.log("Enter key was pressed.")
                pwText.forceActiveFocus()
            }

            Placeholder {
                dark: root.darkMode
                text: "メールアドレス"
                visible: emailText.text.length === 0 && emailText.preeditText.length === 0
            }
        }
    }

    InputBox {
        objectName: "passwordBox"
        y: 185
        anchors.horizontalCenter: parent.horizontalCenter
        dark: root.darkMode

        TextInput {
            id: pwText
            objectName: "pwText"
            width: 204
            height: parent.height
            anchors.centerIn: parent
            // Typed text stays clear of the eye icon.
            rightPadding: 24
            verticalAlignment: TextInput.AlignVCenter
            echoMode: root.showPW ? TextInput.Normal : TextInput.Password
            font.family: "MS Gothic"
            font.pixelSize: 12
            color: colours.text
            clip: true
            activeFocusOnTab: true
            Keys.onReturnPressed: {
                console.log("Enter key was pressed 2.")
                loginbutton.clicked()
            }

            Placeholder {
                dark: root.darkMode
                text: "パスワード"
                visible: pwText.text.length === 0 && pwText.preeditText.length === 0
            }

            PressImage {
                objectName: "eyeIcon"
                x: 182
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
                source: root.image(root.showPW ? "login_icon44_visibility_normal" : "login_icon44_hide_normal")
                onClicked: root.showPW = !root.showPW
            }
        }
    }

    PurpleButton {
        id: loginbutton
        objectName: "loginbutton"
        y: 238
        width: 224
        height: 30
        anchors.horizontalCenter: parent.horizontalCenter
        dark: root.darkMode
        text: "ログイン"
        onClicked: mLoginView.slot_loginbutton_click()
    }

    Image {
        objectName: "dividerLeft"
        x: loginbutton.x
        y: 295
        width: 42
        height: 1
        source: root.image("line_1201")
    }

    Image {
        objectName: "dividerRight"
        x: loginbutton.x + loginbutton.width - width
        y: 295
        width: 42
        height: 1
        source: root.image("line_1201")
    }

    Text {
        objectName: "dividerText"
        y: 284
        width: 133
        height: 21
        anchors.horizontalCenter: parent.horizontalCenter
        text: "または"
        textFormat: Text.PlainText
        font.family: "MS Gothic"
        font.pixelSize: 10
        color: colours.faint
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    PressImage {
        objectName: "appleIcon"
        x: (root.width - width) / 2 - 70
        y: 322
        width: 30
        height: 30
        source: root.image("apple_60")
        onClicked: mLoginView.slot_applebutton_click()
    }

    PressImage {
        objectName: "googleIcon"
        x: (root.width - width) / 2
        y: 322
        width: 30
        height: 30
        source: root.image("google_60")
        onClicked: mLoginView.slot_googlebutton_click()
    }

    PressImage {
        objectName: "microsoftIcon"
        x: (root.width - width) / 2 + 70
        y: 322
        width: 30
        height: 30
        source: root.image("Microsoft_60")
        onClicked: mLoginView.slot_microsoftbutton_click()
    }

    Text {
        objectName: "serverCaption"
        y: 420
        width: 133
        height: 21
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.showServerFlag
        text: "サーバー"
        textFormat: Text.PlainText
        font.family: "MS Gothic"
        font.pixelSize: 11
        color: root.darkMode ? "#676D7D" : "#333333"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Text {
        objectName: "serverAddress"
        y: 438
        width: 133
        height: 21
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.showServerFlag
        text: root.serveraddr
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: root.darkMode ? "#676D7D" : "#333333"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    BusyIndicator {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        visible: root.showprogressBar
        running: root.showprogressBar
        palette.text: colours.spinner
    }

    Rectangle {
        id: overlay
        objectName: "waitingOverlay"
        anchors.fill: parent
        visible: root.showAlert
        color: root.darkMode ? "#B64F4F4F" : "#B3999999"
        onVisibleChanged: {
            if (visible)
                alertCancelButton.forceActiveFocus()
            else if (alertCancelButton.activeFocus)
                emailText.forceActiveFocus()
        }

        // Nothing under the overlay can be reached while it shows.
        MouseArea {
            anchors.fill: parent
            onClicked: console.log("Top Rectangle clicked")
            onWheel: function(wheel) { wheel.accepted = true }
        }

        Rectangle {
            id: alertBox
            objectName: "waitingBox"
            anchors.centerIn: parent
            width: 200
            height: 140
            radius: 5
            color: colours.window

            Text {
                width: 180
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -20
                text: "ログイン処理中..."
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 14
                color: colours.text
                horizontalAlignment: Text.AlignHCenter
            }

            PurpleButton {
                id: alertCancelButton
                objectName: "alertCancelButton"
                width: 100
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                dark: root.darkMode
                text: "キャンセル"
                onClicked: mLoginView.slot_alert_cancel_click()
            }
        }
    }

    // The hidden server picker: a sheet over the whole screen that closes
    // only through its own rows.
    Rectangle {
        id: serverSelectRectangle
        objectName: "serverSelectRectangle"
        anchors.fill: parent
        visible: root.showServerSelect
        color: root.darkMode ? "#B64F4F4F" : "#B3999999"

        MouseArea {
            anchors.fill: parent
            onClicked: console.log("[serverSelectRectangle] Top Rectangle clicked")
            onWheel: function(wheel) { wheel.accepted = true }
        }

        Rectangle {
            id: serverSheet
            objectName: "serverSheet"
            width: parent.width
            height: parent.height * 3 / 4
            anchors.bottom: parent.bottom
            color: colours.window
            border.width: 1
            border.color: colours.line
            radius: 10

            Text {
                objectName: "serverSheetTitle"
                y: 10
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.deleteServerMode ? "削除するサーバーを選択" : "サーバーを選択"
                textFormat: Text.PlainText
                font.family: "MS Gothic"
                font.pixelSize: 15
                color: colours.text
            }

            ListView {
                id: serverList
                objectName: "serverList"
                x: 2
                y: 42
                width: parent.width - 4
                height: parent.height - 42
                clip: true
                model: myServerList

                delegate: Rectangle {
                    id: serverRow
                    required property string name
                    required property string address
                    width: serverList.width
                    height: 39
                    color: colours.window
                    border.width: 1
                    border.color: colours.line

                    Text {
                        anchors.centerIn: parent
                        text: serverRow.name
                        textFormat: Text.PlainText
                        font.family: "MS Gothic"
                        font.pixelSize: 16
                        color: colours.accent
                    }

                    PressArea {
                        onClicked: mLoginView.slot_didselect_server(serverRow.name, serverRow.address)
                    }
                }
            }

            // Cover the rows' side borders with the sheet's own colour.
            Rectangle {
                x: 2
                y: 42
                width: 1
                height: parent.height - 48
                color: serverSheet.color
                border.color: serverSheet.color
            }
            Rectangle {
                x: parent.width - 3
                y: 42
                width: 1
                height: parent.height - 48
                color: serverSheet.color
                border.color: serverSheet.color
            }
        }
    }
}
