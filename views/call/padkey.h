#pragma once

class PopupWindow;

// The twelve keys both dial pads share, by pad index: 0-8 are keys 1 to 9,
// 9 is *, 10 is 0, 11 is #.
namespace PadKey {
// The key's DTMF digit; '\0' for an index outside the pad.
char digit(int index);
// Plays the key's tone in the call window, then sends its digit on the call
// in progress (none: only the tone is heard).
void press(PopupWindow* popup, int index);
}
