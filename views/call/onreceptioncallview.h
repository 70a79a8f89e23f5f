#pragma once
#include "app/screencontroller.h"

#include <QMap>
#include <QString>

class PopupWindow;

// The reception page of an incoming call that announces a visitor: who it
// is, from which company and why; put the call through, or decline it with
// one of two instructions for the service's AI.
class OnReceptionCallView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnReceptionCallView(PopupWindow* popup);

    // The window switched to this page; viewWillAppear follows shortly.
    void willAppear();
    void viewWillAppear() override;
    // The call window closes while this page is on show: the visitor's call
    // is declined (reason 18).
    void viewWillDisappear();
    // The visitor's call this page shows, which its answers are aimed at
    // (empty: none).
    QString shownCallKey() const;

public Q_SLOTS:
    void slot_answerbutton_click();
    void slot_busybutton_click();
    void slot_hangupbutton_click();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);

private:
    void callUpdate(const QString& call, int state, const QString& special);
    // Declines (or ends) the visitor's call with `reason`.
    void hangUp(int reason);

    PopupWindow* m_popupWindow = nullptr;
    QString m_callKey; // the visitor's call this page shows
    bool m_appearPending = false; // switched to, viewWillAppear still to come
};
