import QtQuick

// The error area of the lists and the detail overlay: a bold title, the
// error text and the "再試行" button. Shown while the text is not empty (one
// blank shows the title alone). The screen places it and colours it.
Rectangle {
    id: pane
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: pane.darkMode }
    property bool darkMode: false
    property string title: "" // empty: the failure title
    property string text: ""
    property bool retryVisible: true
    signal retry()
    visible: text !== ""

    Text {
        width: parent.width - 10
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -90
        text: pane.title === "" ? "情報の取得に失敗しました" : pane.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: "MS Gothic"
        font.pixelSize: 17
        font.bold: true
        color: colours.strongText
    }
    Text {
        width: parent.width - 10
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -40
        text: pane.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: "MS Gothic"
        font.pixelSize: 15
        color: colours.strongText
    }
    RetryButton {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 40
        visible: pane.retryVisible
        darkMode: pane.darkMode
        onClicked: pane.retry()
    }
}
