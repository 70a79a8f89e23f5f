import QtQuick
import QtQuick.Controls

// A drop-down whose rows and box show their text as plain text. The style's
// own rows guess the format, so a department or device name holding markup
// would be rendered (and an image in it loaded); names come from outside.
ComboBox {
    id: control

    delegate: MenuItem {
        id: row
        required property var model
        required property int index
        width: ListView.view.width
        text: control.textRole ? row.model[control.textRole] : row.model.modelData
        font.weight: control.currentIndex === row.index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === row.index
        hoverEnabled: control.hoverEnabled
        contentItem: Text {
            text: row.text
            textFormat: Text.PlainText
            font: row.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: row.down || row.highlighted ? row.palette.highlightedText : row.palette.text
        }
    }

    contentItem: Text {
        leftPadding: 4
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.palette.buttonText
    }
}
