import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// In-call keypad; "非表示" returns to the in-call page.
Rectangle {
    id: root
    width: 270
    height: 480
    property bool darkMode: mOnCallDialerView.isDarkModeEnabled()
    color: darkMode ? "#283046" : "#FFFFFF"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        Item { Layout.fillHeight: true }
        Button {
            Layout.fillWidth: true
            text: "非表示"
            onClicked: mOnCallDialerView.slot_nondisplaybutton_click()
        }
    }
}
