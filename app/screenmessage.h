#pragma once
// The message boxes of every screen: modal, one button (Yes unless a box
// says otherwise), always on top, the client's window icon, the text never
// read as markup. Tests swap the presenter to read a box's
// icon, title and text without entering its modal loop.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace ScreenMessage {
using Presenter = std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

// Shows the box and returns once it is closed.
void show(QMessageBox::Icon icon, const QString& title, const QString& text,
          QMessageBox::StandardButton button = QMessageBox::Yes);
// Replaces how boxes are shown; an empty presenter restores the modal box.
void setPresenter(Presenter presenter);
}
