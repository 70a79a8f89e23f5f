/*
 * Every box goes through show(). It uses the installed presenter when there is one, and otherwise
 * a modal box built here.
 */
#include "app/screenmessage.h"

#include <QIcon>

namespace {
ScreenMessage::Presenter s_presenter;

void runModalBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButton button)
{
    // The box's own modal loop blocks until it is closed.
    QMessageBox box(icon, title, text, button);
    // Texts may carry the server's words: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlags(Qt::WindowStaysOnTopHint);
    box.setWindowIcon(QIcon(":/images/zavoraduvevav.ico"));
    box.exec();
}
} // namespace

namespace ScreenMessage {

void show(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButton button)
{
    // A presenter gets icon, title and text only; the button is not passed on.
    if (s_presenter)
        s_presenter(icon, title, text);
    else
        runModalBox(icon, title, text, button);
}

void setPresenter(Presenter presenter)
{
    s_presenter = std::move(presenter);
}

} // namespace ScreenMessage
