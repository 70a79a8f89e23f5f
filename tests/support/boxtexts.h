#pragma once
// Takes the client's message boxes while it lives, keeping the text each one
// would have shown; the screen shows them again once it goes.

#include "app/screenmessage.h"

#include <QStringList>

struct BoxTexts
{
    QStringList texts;

    BoxTexts()
    {
        ScreenMessage::setPresenter([this](QMessageBox::Icon, const QString&, const QString& text) { texts << text; });
    }
    ~BoxTexts() { ScreenMessage::setPresenter({}); }
    BoxTexts(const BoxTexts&) = delete;
    BoxTexts& operator=(const BoxTexts&) = delete;
};
