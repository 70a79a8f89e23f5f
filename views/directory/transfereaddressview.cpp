#include "views/directory/transfereaddressview.h"
#include "views/directory/emptyerrorview.h"

#include "app/mainwindow.h"
#include "app/screenmessage.h"
#include "app/stringlistmodel.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/popupwindow.h"
#include "views/directory/addresslistmodel.h"

#include <QDebug>
#include <QQmlContext>
#include <QRegularExpression>

namespace {
const QString kAll = QStringLiteral("全部署");
} // namespace

TransfereAddressView::TransfereAddressView(PopupWindow* popup, SettingData* settings)
    : ScreenController(nullptr), m_popupWindow(popup)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    m_contacts = new AddressListModel(this);
    m_departs = new StringListModel(this);
    if (rootContext()) {
        rootContext()->setContextProperty("myContacts", m_contacts);
        rootContext()->setContextProperty("myDeparts", m_departs);
    }
    loadScreen("transferaddressview.qml", "mTransferAddressView");
    if (m_settingData)
        connect(m_settingData, SIGNAL(signal_get_address_result()), this, SLOT(slot_get_address_result()));
    if (SipPhone* phone = SipPhone::existingInstance()) {
        m_callKey = phone->current_call_key();
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &TransfereAddressView::slot_LinphoneCallUpdate);
    }
}

void TransfereAddressView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    if (m_settingData && m_settingData->fetchAddressContact_status == 0) {
        setRootProperty("err_string", QString());
        m_contacts->clear();
        setRootProperty("showprogressBar", true);
        qDebug() << "<TransfereAddressView> showprogressBar";
        m_settingData->getAddressContactList(1);
        return;
    }
    slot_get_address_result();
}

void TransfereAddressView::slot_get_address_result()
{
    const int status = m_settingData ? m_settingData->fetchAddressContact_status : 3;
    if (status != 0 && status != 2 && status != 3)
        return;
    qDebug() << "<TransfereAddressView> fetchAddressContact_status :" << status;
    setRootProperty("showprogressBar", false);
    setRootProperty("darkMode", MainWindow::IsInDarkTheme());
    m_entries.take(m_settingData ? m_settingData->m_addressList : QList<AddressContact>());
    // A directory that arrived is shown, also when it came after a failed
    // fetch (the main frame's list fetches the same directory).
    setRootProperty("err_string", m_entries.isEmpty() ? EmptyErrorView::loadErrorText() : QString());
    setupMainSegment();
    updateListModel();
    setRootProperty("comboBoxIdx", m_departs->rowCount() > 0 ? m_comboIndex : -1);
    setRootProperty("search_text", m_searchText);
}

void TransfereAddressView::setupMainSegment()
{
    m_comboIndex = m_entries.fillDepartments(m_departs, kAll, m_departFilter);
}

void TransfereAddressView::updateListModel()
{
    m_entries.fillRows(m_contacts, m_departFilter, kAll, m_searchText, MainWindow::IsInDarkTheme());
}

void TransfereAddressView::slot_update_searchtext(QString searchStr)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    m_searchText = searchStr;
    updateListModel();
    setRootProperty("enableDialButton", digits.match(searchStr).hasMatch());
}

void TransfereAddressView::slot_combox_changedValue(int Index)
{
    const QString name = m_departs->data(Index);
    qDebug() << "<TransfereAddressView> combox_changedValue :" << Index << "name:" << name;
    m_departFilter = name.trimmed();
    updateListModel();
}

void TransfereAddressView::slot_didselect_row_at(int Index, QString name)
{
    qDebug() << "<TransfereAddressView> didselect_row_at Id:" << Index << "name:" << name;
}

void TransfereAddressView::slot_reload_click()
{
    if (m_settingData)
        m_settingData->fetchAddressContact_status = 0;
    viewWillAppear();
}

void TransfereAddressView::slot_return_click()
{
    MainWindow::log("[TransfereAddressView] onReturnClick", 1);
    SipPhone* phone = SipPhone::existingInstance();
    // Resume the call only when the transfer button held it. While its
    // transfer waits for the outcome the engine keeps the caller held, and
    // so does the mark: should the transfer fail, the in-call page shows the
    // caller held and resumes them.
    if (phone && !transferPending() && phone->iscurrentCallPaused() == 1 && phone->transferMode()) {
        phone->set_transfer_mode(false);
        phone->set_pause_task();
    }
    if (m_popupWindow)
        m_popupWindow->returnToOnCallView();
}

_LinphoneAddress* TransfereAddressView::targetAddress(const QString& name, const QString& number,
                                                     const QString& organization)
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return nullptr;
    if (m_popupWindow)
        m_popupWindow->stop_repeat_audio();
    LinphoneAddress* address = phone->normalizeSipOrPhoneAddress(number);
    if (!address)
        return nullptr;
    // The row's name may carry the search mark: the other side gets the name.
    linphone_address_set_display_name(address, DirectoryEntries::plainText(name).toUtf8().constData());
    if (!organization.isEmpty())
        linphone_address_set_header(address, "organization", organization.toUtf8().constData());
    return address;
}

bool TransfereAddressView::transferPending() const
{
    SipPhone* phone = SipPhone::existingInstance();
    return phone && phone->transfer_state(m_callKey).pending;
}

void TransfereAddressView::showTransferState()
{
    // The transfer belongs to the call: while it waits, no sheet offers the
    // choices, and only the sheet of the target it went to reads as pending.
    const bool pending = transferPending();
    setRootProperty("transferPending", pending);
    setRootProperty("pendingID", pending ? m_postedID : -1);
    setRootProperty("pendingNumber", pending ? m_postedNumber : QString());
}

void TransfereAddressView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    const QString special = params.value("special_message");
    if (special == QLatin1String("transfer end") || special == QLatin1String("transfer failed"))
        showTransferState();
}

void TransfereAddressView::slot_attend_transfer_invite(int curID, QString curName, QString curPhoneNumber,
                                                       QString curOrganization)
{
    qDebug() << "<TransfereAddressView> slot_attend_transfer_invite :" << curID << " name : " << curName
             << " phonenumber:" << curPhoneNumber << " Organization:" << curOrganization;
    if (transferPending()) {
        MainWindow::log("[TransfereAddressView] consultation call ignored: a transfer is pending", 1);
        return;
    }
    LinphoneAddress* address = targetAddress(curName, curPhoneNumber, curOrganization);
    if (!address)
        return;
    // Placed at once; the call window turns to the transfer page when it goes out.
    const bool placed = SipPhone::existingInstance()->set_attend_transfer_invite_task(address);
    linphone_address_unref(address);
    // As on the dial pad, a call that could not go out is said so (the
    // reason is in the log).
    if (!placed)
        ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"), QStringLiteral("発信できませんでした。"));
}

void TransfereAddressView::slot_transfer(int curID, QString curName, QString curPhoneNumber, QString curOrganization)
{
    qDebug() << "<TransfereAddressView> slot_transfer :" << curID << " name : " << curName
             << " phonenumber:" << curPhoneNumber << " Organization:" << curOrganization;
    // A second tap while the first transfer waits for its outcome sends
    // nothing (the engine would ignore it too).
    if (transferPending()) {
        MainWindow::log("[TransfereAddressView] transfer ignored: one is pending", 1);
        return;
    }
    LinphoneAddress* address = targetAddress(curName, curPhoneNumber, curOrganization);
    if (!address)
        return;
    // The engine keeps a copy and reports how the transfer went once the
    // library says so; nothing is claimed before.
    m_postedID = curID;
    m_postedNumber = curPhoneNumber;
    SipPhone::existingInstance()->set_blind_transfer_invite_task(address);
    linphone_address_unref(address);
    showTransferState();
}
