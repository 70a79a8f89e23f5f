import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
// Loaded as "qrc:<file>", the screen has no folder to find its components
// (PlainComboBox, ...) in: they come from the resource root.
import "qrc:/"

// Dial pad: the number, the outbound caller number, the dial button.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mDialerView.isDarkModeEnabled()
    property string dialnumbers: ""
    property int curComboBoxIdx: -1
    property bool enableComboBox: false
    property string comboPlaceholder: ""
    property int topbarHeight: 60
    color: darkMode ? "#283046" : "#FFFFFF"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        TextField {
            Layout.fillWidth: true
            Layout.preferredHeight: root.topbarHeight
            text: root.dialnumbers
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            validator: RegularExpressionValidator { regularExpression: /[0-9*#+]*/ }
            onTextEdited: root.dialnumbers = text
            onAccepted: mDialerView.slot_dialerbutton_click()
        }
        PlainComboBox {
            Layout.fillWidth: true
            model: outPhoneNumbers
            textRole: "name"
            enabled: root.enableComboBox
            currentIndex: root.curComboBoxIdx
            displayText: currentIndex < 0 ? root.comboPlaceholder : currentText
            onActivated: function(index) {
                root.curComboBoxIdx = index
                mDialerView.slot_combox_changedValue(index)
            }
        }
        Item { Layout.fillHeight: true }
        Button {
            Layout.fillWidth: true
            text: "発信"
            onClicked: mDialerView.slot_dialerbutton_click()
        }
    }
}
