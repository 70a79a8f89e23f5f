import QtQuick
import QtQuick.Controls

// The busy indicator of a page while it loads, in the appearance's grey. A
// new indicator for every load (`active`): the style's indicator, hidden and
// shown again while it fades, can stay hidden for good.
Loader {
    id: spinner
    property bool dark: false

    sourceComponent: BusyIndicator {
        objectName: "progressBar"
        running: true
        // The style draws the spinner in the text colour; the dark role is the spinner's.
        palette.dark: spinner.dark ? "#B4B7BD" : "#909090"
        palette.text: spinner.dark ? "#B4B7BD" : "#909090"
    }
}
