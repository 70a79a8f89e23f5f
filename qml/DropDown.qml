import QtQuick
import QtQuick.Controls

// The drop-down of the screens: a rounded box with the chosen row's name and
// the arrow image, and a pop-up that opens over the box. The pop-up's list is
// the box's own delegate model while it is open, so a row is chosen the same
// way by mouse, by Up/Down on the closed box, or by arrows and Return in the
// pop-up: each ends in `chosen(index)`. Names are plain text.
//
// `current` is the screen's chosen row. The box follows it, also when its
// rows are rebuilt under an unchanged index (the combo's own index falls to
// -1 while the model is empty). A screen answers `chosen` by writing the
// property that `current` is bound to.
ComboBox {
    id: control
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: control.darkMode }
    property int current: -1
    property bool darkMode: false
    property int rowHeight: 28
    // The list's greatest height; -1 for as high as its rows.
    property real maxListHeight: -1
    property real boxRadius: height / 2
    property real popupRadius: 15
    property int popupSidePadding: 0
    property int textRightPadding: 28
    property color textColor: colours.text
    property color rowTextColor: textColor
    // The chosen row's name, "" while there is none.
    readonly property string shownText: current >= 0 && current < count ? textAt(current) : ""

    signal chosen(int index)
    // The pop-up is about to open (a click, or the keyboard).
    signal opening()

    textRole: "name"
    font.family: "MS Gothic"
    font.pixelSize: 14

    Component.onCompleted: currentIndex = current
    onCurrentChanged: currentIndex = current
    onCountChanged: if (currentIndex !== current) currentIndex = current
    onActivated: function(index) { control.chosen(index) }

    background: Rectangle {
        radius: control.boxRadius
        color: colours.field
        border.width: 1
        border.color: colours.line
    }

    contentItem: Text {
        objectName: control.objectName + "Text"
        leftPadding: 12
        rightPadding: control.textRightPadding
        text: control.shownText
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.textColor
    }

    indicator: Item {
        objectName: control.objectName + "Indicator"
        x: control.width - width - 12
        y: (control.height - height) / 2
        width: 12
        height: control.height - 8
        Image {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: control.darkMode ? "images/dialer_dark/number_icon24_select_default_dark.png"
                                     : "images/dialer_light/number_icon24_select_default.png"
        }
    }

    delegate: ItemDelegate {
        id: row
        required property int index
        required property var model
        objectName: control.objectName + "Row" + index
        width: ListView.view ? ListView.view.width : control.width
        height: control.rowHeight
        padding: 0
        text: control.textRole ? row.model[control.textRole] : row.model.modelData
        highlighted: control.highlightedIndex === index
        background: Rectangle {
            color: colours.field
        }
        contentItem: Text {
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.family: control.font.family
            font.pixelSize: control.font.pixelSize
            // The row the arrows or the pointer are on.
            font.bold: row.highlighted
            color: row.index === control.currentIndex ? colours.accent : control.rowTextColor
        }
    }

    popup: Popup {
        objectName: control.objectName + "Popup"
        y: 0
        width: control.width
        implicitHeight: contentItem.implicitHeight + 24
        topPadding: 12
        bottomPadding: 12
        leftPadding: control.popupSidePadding
        rightPadding: control.popupSidePadding
        onAboutToShow: control.opening()
        contentItem: ListView {
            objectName: control.objectName + "List"
            clip: true
            implicitHeight: control.maxListHeight < 0 ? contentHeight : Math.min(contentHeight, control.maxListHeight)
            boundsBehavior: Flickable.StopAtBounds
            // Rows exist only while the list is open. (The linter has no type
            // for delegateModel on this platform.)
            model: control.popup.visible ? control.delegateModel : null // qmllint disable type
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: control.popupRadius
            color: colours.field
            border.width: 1
            border.color: colours.line
        }
    }
}
