#pragma once
#include "app/screencontroller.h"

// The overlay over a detail web page: a busy indicator while it loads, and an
// error text with a retry button when it failed. The page that owns it
// decides what it shows.
class EmptyErrorView : public ScreenController
{
    Q_OBJECT
public:
    explicit EmptyErrorView(QQuickWidget* parent = nullptr);

    // What every directory and history page shows when the server could not
    // be read.
    static QString loadErrorText();

public Q_SLOTS:
    void slot_reload_click();

Q_SIGNALS:
    void signal_reload();
};
