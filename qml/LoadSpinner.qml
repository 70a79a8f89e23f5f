import QtQuick
import QtQuick.Controls

// The busy indicator of a page while it loads, in the appearance's grey. A
// new indicator for every load (`active`): the style's indicator, hidden and
// shown again while it fades, can stay hidden for good.
Loader {
    id: spinner
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: spinner.dark }
    property bool dark: false

    sourceComponent: BusyIndicator {
        objectName: "progressBar"
        running: true
        // The style draws the spinner in the text colour; the dark role is the spinner's.
        palette.dark: colours.spinner
        palette.text: colours.spinner
    }
}
