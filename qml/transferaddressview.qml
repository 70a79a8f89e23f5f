import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Transfer-target picker: a directory entry or a typed number, then an
// attended ("話してから転送") or blind ("すぐに転送") transfer.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mTransferAddressView.isDarkModeEnabled()
    property bool showprogressBar: false
    property string err_string: ""
    property int curID: -1
    property string curName: ""
    property string curPhoneNumber: ""
    property string curOrganization: ""
    readonly property color textColor: darkMode ? "#FFFFFF" : "#000000"
    color: darkMode ? "#283046" : "#FFFFFF"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        RowLayout {
            Layout.fillWidth: true
            Button {
                text: "戻る"
                onClicked: mTransferAddressView.slot_return_click()
            }
            TextField {
                id: numberField
                Layout.fillWidth: true
                placeholderText: "番号"
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                onTextEdited: {
                    root.curID = -1
                    root.curName = text
                    root.curPhoneNumber = text
                    root.curOrganization = ""
                }
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: root.err_string === ""
            model: myContacts
            delegate: ItemDelegate {
                id: entry
                required property var model
                readonly property string number: model.phonenumber.length > 0 ? model.phonenumber[0] : ""
                width: ListView.view.width
                highlighted: model.Id === root.curID
                contentItem: Label {
                    text: entry.model.name + "  " + entry.number
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.textColor
                }
                onClicked: {
                    root.curID = entry.model.Id
                    root.curName = entry.model.name
                    root.curPhoneNumber = entry.number
                    root.curOrganization = entry.model.depart
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.err_string !== ""
            Label {
                Layout.fillWidth: true
                text: "情報の取得に失敗しました"
                color: root.textColor
            }
            Label {
                Layout.fillWidth: true
                text: root.err_string
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: root.textColor
            }
            Button {
                text: "再試行"
                onClicked: mTransferAddressView.slot_reload_click()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            enabled: root.curPhoneNumber !== ""
            Button {
                Layout.fillWidth: true
                text: "話してから転送"
                onClicked: mTransferAddressView.slot_attend_transfer_invite(root.curID, root.curName,
                                                                          root.curPhoneNumber, root.curOrganization)
            }
            Button {
                Layout.fillWidth: true
                text: "すぐに転送"
                onClicked: mTransferAddressView.slot_transfer(root.curID, root.curName,
                                                            root.curPhoneNumber, root.curOrganization)
            }
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.showprogressBar
        visible: root.showprogressBar
    }
}
