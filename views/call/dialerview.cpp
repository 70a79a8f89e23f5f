#include "views/call/dialerview.h"

#include "app/screenmessage.h"

#include "app/mainwindow.h"
#include "app/stringlistmodel.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QQmlContext>
#include <QQuickItem>
#include <QVariant>

namespace {
int outlineCount(const QMap<QString, QString>& accounts)
{
    bool ok = false;
    const int n = accounts.value("ai_outline_phone_number_count").toInt(&ok);
    return ok ? n : 0;
}

QString outlineKey(int i)
{
    return QString("ai_outline_phone_number_%1_key").arg(i);
}
} // namespace

DialerView::DialerView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    m_settingData = MainWindow::settingStore();
    m_outPhoneNumbersModel = new StringListModel(this);
    if (rootContext())
        rootContext()->setContextProperty("outPhoneNumbers", m_outPhoneNumbersModel);
    loadScreen("dialerView.qml");
    if (m_settingData)
        connect(m_settingData, &SettingData::signal_getOutlinePhoneNumber_result, this,
                &DialerView::slot_getOutlinePhoneNumber_result);
}

void DialerView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    setRootProperty("dialnumbers", QString());
    setRootProperty("curComboBoxIdx", -1);
    initOutlinePhoneNumber();
}

void DialerView::initOutlinePhoneNumber()
{
    if (!m_settingData)
        return;
    if (outlineCount(m_settingData->get_accounts()) != 0) {
        updateOutLineNumberInfo();
        return;
    }
    setRootProperty("enableComboBox", false);
    setRootProperty("curComboBoxIdx", -1);
    setRootProperty("comboPlaceholder", QStringLiteral("通知番号選択"));
    m_settingData->getOutlinePhoneNumber();
}

void DialerView::updateOutLineNumberInfo()
{
    if (!m_settingData)
        return;
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    const int n = outlineCount(accounts);
    if (n > 1) {
        m_outPhoneNumbersModel->clear();
        const QString last = accounts.value("last_used_ai_outline_phone_number");
        int sel = -1;
        for (int i = 0; i < n; ++i) {
            const QString key = accounts.value(outlineKey(i));
            m_outPhoneNumbersModel->appendData(key, accounts.value(QString("ai_outline_phone_number_%1_value").arg(i)));
            if (key == last)
                sel = i;
            if (i == 0)
                m_outlinePhoneNumber = key;
        }
        if (sel != -1)
            m_outlinePhoneNumber = last;
        else
            sel = 0;
        setRootProperty("enableComboBox", true);
        setRootProperty("curComboBoxIdx", sel);
    } else if (n == 1) {
        m_outlinePhoneNumber = accounts.value(outlineKey(0));
        if (!m_outlinePhoneNumber.isEmpty()) {
            setRootProperty("comboPlaceholder", m_outlinePhoneNumber);
            setRootProperty("enableComboBox", false);
        }
    } else {
        m_outlinePhoneNumber.clear();
        setRootProperty("enableComboBox", false);
        setRootProperty("comboPlaceholder", QStringLiteral("番号がありません"));
    }
    if (m_outlinePhoneNumber != accounts.value("last_used_ai_outline_phone_number")) {
        accounts["last_used_ai_outline_phone_number"] = m_outlinePhoneNumber;
        m_settingData->save_accounts(accounts);
    }
}

void DialerView::slot_getOutlinePhoneNumber_result()
{
    updateOutLineNumberInfo();
}

void DialerView::slot_combox_changedValue(int Index)
{
    if (!m_settingData)
        return;
    m_outlinePhoneNumber = m_outPhoneNumbersModel->data(Index);
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    accounts["last_used_ai_outline_phone_number"] = m_outlinePhoneNumber;
    m_settingData->save_accounts(accounts);
}

void DialerView::showError(const QString& text)
{
    ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"), text);
}

void DialerView::slot_dialerbutton_click()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone || !phone->check_curcall_is_end())
        return;
    if (m_outlinePhoneNumber.isEmpty()) {
        showError(QStringLiteral("ご利用できるAI電話番号がございません"));
        return;
    }
    QQuickItem* root = rootObject();
    const QString number = root ? root->property("dialnumbers").toString() : QString();
    if (number.isEmpty()) {
        // Redial: the last number comes back into the entry.
        const QString last = phone->get_last_phone_number();
        if (!last.isEmpty())
            setRootProperty("dialnumbers", last);
        return;
    }
    if (number.startsWith(QLatin1String("0120"))) {
        showError(QStringLiteral("現在、0120番号の電話には対応しておりません。ご了承ください。"));
        return;
    }
    LinphoneAddress* address = phone->normalizeSipOrPhoneAddress(number);
    if (!address)
        return;
    QString displayName = QStringLiteral("不明");
    if (m_settingData) {
        for (const AddressContact& contact : m_settingData->m_addressList) {
            if (!contact.phone_numbers.contains(number))
                continue;
            displayName = contact.family_name + contact.given_name;
            if (!contact.sublabel.isEmpty())
                linphone_address_set_header(address, "organization", contact.sublabel.toUtf8().constData());
            break;
        }
    }
    linphone_address_set_display_name(address, displayName.toUtf8().constData());
    linphone_address_set_header(address, "callout_number", m_outlinePhoneNumber.toUtf8().constData());
    const bool placed = phone->startCall(address);
    linphone_address_unref(address);
    if (!placed)
        showError(QStringLiteral("発信できませんでした。"));
}

void DialerView::slot_right_menu_paste_clicked()
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    const QString pasted = Utility::convertTextToPhoneNumber(QGuiApplication::clipboard()->text());
    setRootProperty("dialnumbers", root->property("dialnumbers").toString() + pasted);
}
