#pragma once
// The few things the client takes from the desktop it runs on: where its
// files live, the login item, the link handler, native sound playback and the
// light/dark appearance. One interface; the Linux implementation is in
// platform_linux.cpp.

#include "app/desktopentry.h"

#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>

// The folder above the executable's: the install prefix for an installed
// client (<prefix>/bin/vaveziz), the build's parent for a build tree. No
// trailing "/".
QString macOSXAppBundlePath();
// Base name of that folder up to its first ".".
QString macOSXAppBundleName();
// Removes the client's login item and, when `on`, adds it again
// (an XDG autostart entry). True when the item is as asked: written when
// `on`, gone otherwise.
bool setAppToStartAutomatically(bool on);
// Makes the client the handler of "tel", "sip", "callto" and "vaveziz" links
// (a desktop entry registered with xdg-mime).
void setupTelDefaultApp();
// Starts playing a sound file and returns at once; the player frees itself.
void playMacSound(QString const& path);

namespace Platform {
// First entry of the application's local data location ("" when none).
QString localDataLocation();
// <local data>/data, the folder of the settings database.
QString dataDir();
// <local data>/data/logs, the folder of the log files.
QString logsDir();
// Creates <local data>/data/logs (data folder private to the user).
bool ensureDataDirs();
// Resolves a file shipped with the client, such as "share/sounds/ring.wav",
// in the build tree or the installed tree. Empty when not found.
QString resourceFile(const QString& relative);
// Light/dark rule for a palette: the window colour's lightness is exactly 50
// (the rule of the original desktop) or the window is darker than its text.
// VAVEZIZ_APPEARANCE=dark|light overrides it.
bool isDarkPalette(const QPalette& palette);
// Per-user folder for the single-instance lock, key and socket: Qt's runtime
// location, else a folder of the client's own under the user's cache or data
// folder that only the user can reach (0700, the user's). Never a folder
// other users can write to; empty when no candidate is private. Worked out
// at the first call and kept for the life of the process.
QString runtimeDir();
// Works the folder out afresh from the environment now.
QString findRuntimeDir();
// The log lines of the candidates runtimeDir() refused, each once.
QStringList runtimeDirRefusals();
// Until onTerminationRequest is called, SIGTERM, SIGINT and SIGHUP end the
// process at once with `exitCode`: a launch that waits for the running
// instance must stay interruptible, and has nothing to save.
void exitOnTerminationRequest(int exitCode);
// Runs `handler` on the GUI thread when the session asks the process to end
// (SIGTERM, SIGINT, SIGHUP), so a logout ends the client in order.
void onTerminationRequest(std::function<void()> handler);
}
