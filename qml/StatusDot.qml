import QtQuick

// The 8-pixel dot of a registration or presence state, the same in both
// appearances: "green", "red", "orange" or "grey".
Rectangle {
    property string tone: "grey"
    width: 8
    height: 8
    radius: 4
    color: tone === "green" ? "#28C76F" : tone === "red" ? "#EA5455" : tone === "orange" ? "#FF9F43" : "#A8AAAE"
}
