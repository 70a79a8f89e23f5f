import QtQuick

// An image button: its own aspect, the pressed look of PressArea.
Image {
    id: image
    signal clicked()
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true

    PressArea {
        onClicked: image.clicked()
    }
}
