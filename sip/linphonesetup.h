#pragma once
// Folders of one liblinphone core. The library's factory is shared by every
// core of the process, so it is pointed at a core's folders right before that
// core is created.

#include <QString>

namespace LinphoneSetup {
// Creates `dir` (private to the user) with an empty plugin folder inside, and
// points the factory's data, configuration and plugin folders at it. False
// when the folder cannot be made; the factory is pointed at it all the same,
// so the core fails to start rather than using someone else's files.
bool prepareFactory(const QString& dir);
}
