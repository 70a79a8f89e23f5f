/*
 * Follows the current call on the in-call page. willAppear marks the page as opened, and
 * viewWillAppear clears that mark and runs setupCallInfo. setupCallInfo reads the engine's current
 * call, fills the caller lines, records the call key and replays the call's state through
 * callUpdate. Engine updates then arrive in slot_LinphoneCallUpdate and pass through the same
 * callUpdate. The release of the last call stops the timer, forgets the key and hides the window.
 * The CallTimer takes over the status line once the call talks, and each tick is mirrored to the
 * in-call keypad.
 */
#include "views/call/oncallview.h"

#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/oncalldialerview.h"
#include "views/call/partylines.h"
#include "views/call/popupwindow.h"

#include <QDebug>

namespace {
// The special message marking the release of the last call; only it lets an update for another
// call through, and only it triggers the cleanup.
const QString kReleased = QStringLiteral("current_call_released");
} // namespace

OnCallView::OnCallView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    m_settingData = MainWindow::settingStore();
    loadScreen("oncallview.qml");
    if (SipPhone* phone = SipPhone::existingInstance())
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &OnCallView::slot_LinphoneCallUpdate);
    if (popup)
        connect(popup, &PopupWindow::signal_callStateUpdate, this, &OnCallView::slot_callStateUpdate);
    // Each 100 ms tick rewrites the status line with the running time.
    connect(&m_callTimer, &CallTimer::tick, this, &OnCallView::slot_call_timer);
}

OnCallView::~OnCallView()
{
    // Stops and deletes the timer before the page goes away.
    stop_call_timer();
}

void OnCallView::viewWillAppear()
{
    qDebug() << "[OnCallView] viewWillAppear";
    ScreenController::viewWillAppear();
    m_appearPending = false;
    m_callInfoReady = false;
    setupCallInfo();
    qDebug() << "[OnCallView] viewWillAppear end";
}

void OnCallView::viewWillDisappear()
{
    // Labels and flags are reset so the next showing does not start with the last call's text or
    // button states.
    for (const char* name : {"mainLabel", "sub1Label", "sub2Label", "sub3Label", "callStatus"})
        setRootProperty(name, QString());
    for (const char* name : {"micSelected", "pauseSelected", "onReceive", "enableButton", "isBlinking"})
        setRootProperty(name, false);
    stop_call_timer();
    // Only the call this page shows is hung up: with none, nothing is
    // posted, and a call that arrives as the window closes is not hit.
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    phone->set_hangup_call_task(shownCallKey(), 3);
}

QString OnCallView::shownCallKey() const
{
    // A recorded key wins. With no key, the engine's current call is used only while the page is
    // marked as opened; otherwise the result is empty.
    if (!m_callKey.isEmpty() || !m_appearPending)
        return m_callKey;
    // Opened for a call but not set up yet (the first 50 ms): the call it
    // is about to show.
    SipPhone* phone = SipPhone::existingInstance();
    return phone ? phone->current_call_key() : QString();
}

void OnCallView::willAppear()
{
    m_appearPending = true;
}

void OnCallView::setupCallInfo()
{
    SipPhone* phone = SipPhone::existingInstance();
    // Runs at most once per showing. An empty party key leaves it unready, and callUpdate retries
    // on the next update.
    if (m_callInfoReady || !phone)
        return;
    const CallParty party = phone->current_call_party();
    if (party.key.isEmpty())
        return;
    qDebug() << "[OnCallView] setupCallInfo";
    const CallParty shown = withCallerRecord(party);
    // The engine learns the number as shown, which may come from the caller record rather than the
    // raw address.
    phone->set_call_display_info(party.key, shown.number, party.uniqueId);
    const PartyLines lines = partyLines(shown);
    const QString& main = lines.main;
    const QString& sub1 = lines.sub1;
    const QString& sub2 = lines.sub2;
    // Without settings, an empty count string is passed.
    const QString sub3 = scenarioLine(
        m_settingData ? m_settingData->get_accounts().value("ai_outline_phone_number_count") : QString(), shown);
    // Kept for pushToKeypad, which copies them onto the keypad.
    m_mainLabel = main;
    m_sub1Label = sub1;
    m_sub2Label = sub2;
    m_sub3Label = sub3;
    // Without a root only the screen properties are skipped. The key and the ready flag are still
    // set below.
    if (rootObject()) {
        qDebug() << "[OnCallView] viewWillAppear setProperty : " + main + sub1 + sub2 + sub3;
        setRootProperty("mainLabel", main);
        setRootProperty("sub1Label", sub1);
        setRootProperty("sub2Label", sub2);
        setRootProperty("sub3Label", sub3);
        setRootProperty("isBlinking", party.state == LinphoneCallIncomingReceived);
        if (party.state == LinphoneCallStreamsRunning) {
            setRootProperty("micSelected", phone->isMicMute());
            setRootProperty("pauseSelected", phone->iscurrentCallPaused() == 1);
        }
    }
    m_callKey = party.key;
    m_callInfoReady = true;
    // Replays the current state with the call's own key as both arguments, so the filter in
    // callUpdate passes. The empty special message keeps the release branch from running.
    callUpdate(party.key, party.state, QString(), party.key);
}

void OnCallView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    MainWindow::log("[OnCallView] slot_LinphoneCallUpdate", 1);
    const QString call = params.value("call");
    const int state = params.value("state").toInt();
    const QString phonestatus = params.value("phonestatus");
    const QString special = params.value("special_message");
    qDebug() << "[OnCallView] slot_LinphoneCallUpdate state :" << state << " message:" << params.value("message");
    SipPhone* phone = SipPhone::existingInstance();
    const QString currentKey = phone ? phone->current_call_key() : QString();
    // Status text is taken only for the engine's current call. The text is written before the
    // timer starts, because once the timer runs setCallStatusText ignores new text.
    if (!call.isEmpty() && call == currentKey && !phonestatus.isEmpty()) {
        setCallStatusText(phonestatus);
        if (phonestatus == phone->phoneStatusTexts[SipPhone::StatusTalking])
            start_call_timer();
    }
    // The outcome of a transfer frees the controls that waited for it.
    if (special == QLatin1String("transfer end") || special == QLatin1String("transfer failed"))
        enableButton(m_buttonsWanted);
    callUpdate(call, state, special, currentKey);
    qDebug() << "[OnCallView] callUpdateEvent end";
}

void OnCallView::callUpdate(const QString& call, int state, const QString& special, const QString& currentKey)
{
    MainWindow::log(QStringLiteral("[OnCallView] callUpdate state %1 special_message %2").arg(state).arg(special), 1);
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    // Updates of a second call leave the page alone, except the release of
    // the last call.
    if ((call.isEmpty() || call != currentKey) && special != kReleased)
        return;
    const QString* texts = phone->phoneStatusTexts;
    switch (state) {
    case LinphoneCallIncomingReceived:
        enableButton(false);
        setCallStatusText(texts[SipPhone::StatusIncoming]);
        break;
    case LinphoneCallOutgoingInit:
    case LinphoneCallOutgoingProgress:
    case LinphoneCallOutgoingRinging:
    case LinphoneCallOutgoingEarlyMedia:
        enableButton(false);
        setCallStatusText(texts[SipPhone::StatusCalling]);
        break;
    case LinphoneCallStreamsRunning:
        // Connected: controls on, unless a transfer is pending (see enableButton).
        enableButton(true);
        setCallStatusText(texts[SipPhone::StatusTalking]);
        setRootProperty("isBlinking", false);
        // The microphone switch outlives calls: show it as it is.
        setRootProperty("micSelected", phone->isMicMute());
        setRootProperty("pauseSelected", false);
        break;
    case LinphoneCallPaused:
        setRootProperty("pauseSelected", true);
        break;
    case LinphoneCallError:
    case LinphoneCallEnd:
    case LinphoneCallReleased:
        // End, Error or Released without the release message change nothing here. With it, the
        // page is reset for the next call.
        if (special == kReleased) {
            stop_call_timer();
            setRootProperty("micSelected", false);
            setRootProperty("pauseSelected", false);
            // The call the page was shown or opened for is over; a call
            // that comes meanwhile is not this page's to hang up.
            m_callKey.clear();
            m_appearPending = false;
            m_buttonsWanted = false;
            setRootProperty("transferPending", false);
            if (MainWindow* main = MainWindow::g_pMainWindow)
                main->hidePopupWindow();
            // A call that was never answered must not leave the window on
            // top for the next time it opens; a hidden window stays hidden.
            if (m_popupWindow && !m_popupWindow->isVisible())
                m_popupWindow->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            // Unready again, so the setupCallInfo below picks up another current call if the
            // engine already has one.
            m_callInfoReady = false;
        }
        break;
    default:
        break;
    }
    // Retried after every accepted update until a call with a key has been set up.
    if (!m_callInfoReady)
        setupCallInfo();
}

void OnCallView::setCallStatusText(const QString& text)
{
    MainWindow::log(QStringLiteral("[OnCallView] setPhoneStatusText Status %1").arg(text), 1);
    // Once the call is connected the running time owns the line.
    if (m_callTimer.isRunning())
        return;
    if (!rootObject())
        return;
    if (SipPhone* phone = SipPhone::existingInstance()) {
        // onReceive goes on for the incoming text and off for the calling or talking text. Any
        // other text leaves it unchanged.
        if (text == phone->phoneStatusTexts[SipPhone::StatusIncoming])
            setRootProperty("onReceive", true);
        else if (text == phone->phoneStatusTexts[SipPhone::StatusCalling] ||
                 text == phone->phoneStatusTexts[SipPhone::StatusTalking])
            setRootProperty("onReceive", false);
    }
    qDebug() << "[OnCallView] setProperty callStatus :" + text;
    setRootProperty("callStatus", text);
}

void OnCallView::enableButton(bool on)
{
    // The wish is kept even when a pending transfer blocks it. For example, on = true with a
    // transfer pending shows the controls off with transferPending set, and a later call with
    // m_buttonsWanted turns them on once the transfer is settled.
    m_buttonsWanted = on;
    const bool pending = transferPending();
    setRootProperty("enableButton", on && !pending);
    setRootProperty("transferPending", pending);
}

bool OnCallView::transferPending() const
{
    SipPhone* phone = SipPhone::existingInstance();
    return phone && phone->transfer_state(shownCallKey()).pending;
}

void OnCallView::start_call_timer()
{
    // A second start while running returns false, so the start time and the first text stay as
    // they were.
    if (!m_callTimer.start())
        return;
    m_callTimeText = CallTimer::firstText(QStringLiteral("通話中"));
    setRootProperty("callStatus", m_callTimeText);
}

void OnCallView::stop_call_timer()
{
    m_callTimer.stop();
}

void OnCallView::slot_call_timer()
{
    SipPhone* phone = SipPhone::existingInstance();
    // Held when the engine reports 1. Only the word changes, and the time keeps counting from the
    // original start.
    const bool held = phone && phone->iscurrentCallPaused() == 1;
    m_callTimeText = m_callTimer.text(held ? QStringLiteral("保留中") : QStringLiteral("通話中"));
    setRootProperty("callStatus", m_callTimeText);
    // The keypad gets the same text on every tick.
    if (m_popupWindow && m_popupWindow->m_onCallDialerView)
        m_popupWindow->m_onCallDialerView->setCallStatus(m_callTimeText);
}

void OnCallView::pushToKeypad()
{
    OnCallDialerView* keypad = m_popupWindow ? m_popupWindow->m_onCallDialerView : nullptr;
    if (!keypad)
        return;
    // The keypad shows the same caller lines and running time as this page.
    keypad->setLabels(m_mainLabel, m_sub1Label, m_sub2Label, m_sub3Label);
    // Before the timer has run, this text may be empty.
    keypad->setCallStatus(m_callTimeText);
}

void OnCallView::slot_callStateUpdate(QString message)
{
    MainWindow::log("[OnCallView] phoneStatusUpdated:" + message, 1);
    // Any other message is ignored.
    if (message != QLatin1String("refresh"))
        return;
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    const int state = phone->current_call_party().state;
    // A transfer that was asked for while the page was away shows at once.
    enableButton(m_buttonsWanted);
    // Mute and hold are shown only in states where a call's media exists.
    if (state == LinphoneCallStreamsRunning || state == LinphoneCallPaused || state == LinphoneCallResuming) {
        setRootProperty("micSelected", phone->isMicMute());
        setRootProperty("pauseSelected", phone->iscurrentCallPaused() == 1);
    }
}

void OnCallView::slot_micbutton_click()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    // Shows the opposite of the current mute state first, then asks the engine to toggle it.
    setRootProperty("micSelected", !phone->isMicMute());
    phone->toggleMicrophone();
}

void OnCallView::slot_padbutton_click()
{
    if (m_popupWindow) {
        m_popupWindow->changeToOnCallDialerView();
        pushToKeypad();
    }
}

void OnCallView::slot_pausebutton_click()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    // Shows held when the call is not paused now (0), which is the state the pause task leads to.
    setRootProperty("pauseSelected", phone->iscurrentCallPaused() == 0);
    phone->set_pause_task();
}

void OnCallView::slot_transferbutton_click()
{
    MainWindow::log("[OnCallView] onTransferClick", 1);
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    // Nothing more is asked of a call whose transfer waits for its outcome.
    if (transferPending()) {
        MainWindow::log("[OnCallView] transfer ignored: one is pending", 1);
        return;
    }
    // A talking call is held while the user picks the target.
    if (phone->iscurrentCallPaused() == 0) {
        slot_pausebutton_click();
        phone->set_transfer_mode(true);
    }
    if (m_popupWindow)
        m_popupWindow->changeToTransferAddressView();
}

void OnCallView::slot_hangupbutton_click()
{
    qDebug() << "slot_hangupbutton_click";
    // Hanging up always hangs up, also while a transfer of the call waits
    // for its outcome (the engine then gives the transfer up).
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_call_task(shownCallKey(), 3);
    // The blink and stay-on-top are dropped whether or not a phone exists.
    setRootProperty("isBlinking", false);
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    qDebug() << "slot_hangupbutton_click end";
}

void OnCallView::slot_answerbutton_click()
{
    SipPhone* phone = SipPhone::existingInstance();
    // Answers only while an incoming call rings. The blink and stay-on-top are cleared in any
    // case.
    if (phone && phone->is_incoming_ringing())
        phone->set_answer_task();
    setRootProperty("isBlinking", false);
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
}
