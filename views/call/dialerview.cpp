/*
 * Drives the dial pad screen. The constructor hands the outbound-number model and the pad keys to
 * QML, loads the screen, builds the context menu and listens for the settings' outbound-number
 * result. Each appearance clears the entry and fills the picker from the stored accounts map; when
 * no count is stored it asks the settings for the numbers, and the answer comes back through
 * slot_getOutlinePhoneNumber_result into updateOutLineNumberInfo. The chosen outbound number is
 * held in m_outlinePhoneNumber and saved as the last used one. The dial button checks that number
 * and the entry, then looks up a contact before starting the call.
 */
#include "views/call/dialerview.h"

#include "app/screenmessage.h"

#include "app/mainwindow.h"
#include "app/stringlistmodel.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/padkey.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QQmlContext>
#include <QQuickItem>
#include <QVariant>

namespace {
// A missing or non-numeric count reads as 0, which callers treat as no stored numbers.
int outlineCount(const QMap<QString, QString>& accounts)
{
    bool ok = false;
    const int n = accounts.value("ai_outline_phone_number_count").toInt(&ok);
    return ok ? n : 0;
}

// For example, i = 2 gives "ai_outline_phone_number_2_key"; the matching value key ends in
// "_value" instead.
QString outlineKey(int i)
{
    return QString("ai_outline_phone_number_%1_key").arg(i);
}
} // namespace

DialerView::DialerView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    m_settingData = MainWindow::settingStore();
    m_outPhoneNumbersModel = new StringListModel(this);
    // Published before loadScreen, so the screen finds the model when it loads.
    if (rootContext())
        rootContext()->setContextProperty("outPhoneNumbers", m_outPhoneNumbersModel);
    PadKey::publish(rootContext(), this);
    loadScreen("dialerView.qml");
    // contextMenuEvent uses m_menu without checking it, so the menu has to exist from construction
    // on.
    create_pop_menu();
    if (m_settingData)
        connect(m_settingData, &SettingData::signal_getOutlinePhoneNumber_result, this,
                &DialerView::slot_getOutlinePhoneNumber_result);
}

DialerView::~DialerView()
{
    // The menu is made without a parent, so it is deleted here; the two actions are children of
    // this view.
    delete m_menu;
}

void DialerView::viewWillAppear()
{
    qDebug() << "[DialerView] viewWillAppear";
    ScreenController::viewWillAppear();
    // Each showing starts with an empty entry and no picker selection.
    setRootProperty("dialnumbers", QString());
    setRootProperty("curComboBoxIdx", -1);
    initOutlinePhoneNumber();
}

void DialerView::initOutlinePhoneNumber()
{
    if (!m_settingData)
        return;
    // A nonzero count (negative included) goes straight to the stored numbers. Otherwise the
    // picker is disabled with a placeholder until the settings answer the request.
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
    // With several numbers the model is rebuilt. The selection is the entry whose key equals the
    // last used number, or else the first one. For example, with keys A, B, C and last used B, sel
    // is 1 and B is chosen. With last used Z, sel is 0 and A is chosen.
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
        // Written twice, so the screen hears of it even when sel is unchanged.
        setRootProperty("curComboBoxIdx", -1);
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
    // Saved only when it differs from the stored last-used number, so an unchanged choice writes
    // nothing.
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
    // The model's data at the picked index becomes the outbound number and is always saved as the
    // last used.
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
    // Nothing happens without the phone or while the current call has not ended.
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
    // This prefix is refused before any address is built.
    if (number.startsWith(QLatin1String("0120"))) {
        showError(QStringLiteral("現在、0120番号の電話には対応しておりません。ご了承ください。"));
        return;
    }
    LinphoneAddress* address = phone->normalizeSipOrPhoneAddress(number);
    // A number the phone cannot turn into an address is dropped without a message.
    if (!address)
        return;
    QString displayName = QStringLiteral("不明");
    if (m_settingData) {
        // The first contact whose numbers contain the exact entry string names the call. Without a
        // match the name stays "不明". The organization header is added only when that contact has a
        // sublabel.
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
    // The chosen outbound number travels with the call in the "callout_number" header.
    linphone_address_set_header(address, "callout_number", m_outlinePhoneNumber.toUtf8().constData());
    const bool placed = phone->startCall(address);
    // The address is released here after startCall, whether or not the call was placed.
    linphone_address_unref(address);
    if (!placed)
        showError(QStringLiteral("発信できませんでした。"));
}

void DialerView::slot_playPadButtonSound(int Index)
{
    PadKey::press(m_popupWindow, Index);
}

void DialerView::create_pop_menu()
{
    // Runs once. The actions are parented to this view and reused each time the menu opens.
    if (m_menu)
        return;
    m_menu = new QMenu;
    if (!m_copyAction) {
        m_copyAction = new QAction(QStringLiteral("コピー"), this);
        connect(m_copyAction, &QAction::triggered, this, &DialerView::slot_right_menu_copy_clicked);
    }
    if (!m_pasteAction) {
        m_pasteAction = new QAction(QStringLiteral("ペースト"), this);
        connect(m_pasteAction, &QAction::triggered, this, &DialerView::slot_right_menu_paste_clicked);
    }
}

void DialerView::contextMenuEvent(QContextMenuEvent* event)
{
    QQuickItem* root = rootObject();
    // Only clicks above topbarHeight open the menu. With no root the band is 0, so any position
    // inside the widget returns here before root is used.
    const int band = root ? root->property("topbarHeight").toInt() : 0;
    if (event->pos().y() >= band)
        return;
    const QString number = root->property("dialnumbers").toString();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // The menu is refilled each time: copy only with a non-empty number, paste only when the
    // clipboard holds text.
    m_menu->clear();
    if (!number.isEmpty())
        m_menu->addAction(m_copyAction);
    if (clip && clip->hasText())
        m_menu->addAction(m_pasteAction);
    // exec blocks until the menu closes.
    m_menu->exec(QCursor::pos());
    // The menu took the keyboard; typing goes on in the pad.
    if (hasFocus()) {
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(this, &back);
    }
    event->accept();
}

void DialerView::slot_right_menu_copy_clicked()
{
    QQuickItem* root = rootObject();
    const QString number = root ? root->property("dialnumbers").toString() : QString();
    if (!number.isEmpty())
        QGuiApplication::clipboard()->setText(number);
}

void DialerView::slot_right_menu_paste_clicked()
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    const QString current = root->property("dialnumbers").toString();
    QString added = Utility::convertTextToPhoneNumber(QGuiApplication::clipboard()->text());
    // A "+" belongs only in front of a whole number.
    if (!current.isEmpty() && added.startsWith(u'+'))
        added.remove(0, 1);
    setRootProperty("dialnumbers", current + added);
}
