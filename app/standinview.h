#pragma once
#include "app/screencontroller.h"

// A page in the client's colours that holds the place of a screen that is
// not built yet.
class StandInView : public ScreenController
{
    Q_OBJECT
public:
    explicit StandInView(QWidget* parent = nullptr);
};
