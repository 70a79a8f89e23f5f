import QtQuick

// The screens' colours: each name has its light and its dark colour, and
// `dark` picks the appearance. A screen makes one (`Colours { id: colours;
// dark: root.darkMode }`) and names its colours `colours.<name>`; a colour
// only one screen uses stays with that screen.
QtObject {
    property bool dark: false

    // Page and panel backgrounds. Dark : light.
    readonly property color page: dark ? "#151D32" : "#fbfbfb" // the list pages
    readonly property color window: dark ? "#161d31" : "#fbfbfb" // the status strip, the login and picker windows
    readonly property color section: dark ? "#283046" : "#fbfbfb" // the settings pages and their sections
    readonly property color panel: dark ? "#283046" : "#FFFFFF" // rows, search areas
    readonly property color field: dark ? "#3F4860" : "#ebebeb" // search boxes, drop-downs, text fields
    readonly property color inputBox: dark ? "#3F4860" : "#FFFFFF" // input boxes drawn on white
    readonly property color selected: dark ? "#343D55" : "#ebebeb" // the chosen row
    readonly property color line: dark ? "#3B4253" : "#e1e1e1" // borders and separators
    readonly property color webPage: dark ? "#1D1D1D" : "#FFFFFF" // behind the web pages
    readonly property color callWindow: dark ? "#161d31" : "#FFFFFF" // the call window's pages

    // Texts. Dark : light.
    readonly property color text: dark ? "#B4B7BD" : "#333333"
    readonly property color label: dark ? "#B4B7BD" : "#999999" // the media page's headers, the status pill
    readonly property color faint: dark ? "#676D7D" : "#999999" // placeholders, second lines, section headers
    readonly property color heading: dark ? "#FFFFFF" : "#333333"
    readonly property color strongText: dark ? "#FFFFFF" : "#000000" // error titles and texts
    readonly property color titleText: dark ? "#d0d2d6" : "#FFFFFF" // on a title bar
    readonly property color callSubText: dark ? "#D0D2D6" : "#D3D3D2" // the call screens' second lines
    readonly property color accent: dark ? "#7367F0" : "#655CD0" // title bars, current rows, the chosen tab
    readonly property color spinner: dark ? "#B4B7BD" : "#909090"
}
