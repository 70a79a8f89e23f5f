#pragma once
#include "app/screencontroller.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class OnlineStatusListModel;
class QCloseEvent;
class QContextMenuEvent;
class QSettings;
class SettingData;

// The presence picker window. Page 0 lists the statuses ("着信可" clears the
// status, any other sets it for a day), page 1 the durations of one status,
// page 2 a typed duration. Statuses and durations the user typed are
// remembered (five of each) in the account settings, stored as soon as they
// change, and can be removed again through a row's right-click menu.
class OnlineStatusView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit OnlineStatusView(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);
    ~OnlineStatusView() override;

    // The statuses every user is offered: "着信可" (no status) first, then
    // the busy ones.
    static const QStringList& defaultStatuses();

    // Size from "default.ini", centred on the mouse pointer.
    void resetPosition();
    // Back to the status list, with the status the server holds.
    void viewWillAppear() override;
    // "着信可" clears the status on the server; any other name sets it for
    // the duration `time` ("30分", "2時間", "1日"). Closes the window.
    void setupStatus(QString name, QString time);

    OnlineStatusListModel* listModel() const { return m_model; }
    int pageLevel() const { return page_level; }

public Q_SLOTS:
    void slot_didselect_row_at(int Index);
    void slot_didselect_detail_row_at(int Index);
    void slot_update_custom_name(QString name);
    void slot_update_custom_time(QString time, QString time_unit);
    void slot_ok_click();
    void slot_prev_click();
    // A remembered status (page 0) or duration (page 1) offers "Delete" at
    // `mousePos` (screen coordinates); other rows offer nothing.
    void slot_popmenu_row_at(int Index, QPoint mousePos);
    void slot_delete_action_triggered();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Row menus come from the screen, not from the widget.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setupDataSource_status();
    void setupDataSource_time();
    void updateListModel();
    bool checkIfAlreadyhaveName(const QString& name) const;
    bool checkIfAlreadyhaveTime(const QString& time) const;
    bool customNameUsable() const;
    bool customTimeUsable() const;
    void showTimeProblem();
    void pushPageProperties();
    void saveCustomLists();

    SettingData* m_settingData = nullptr;
    QSettings* m_windowSettings = nullptr;
    OnlineStatusListModel* m_model = nullptr;
    const QStringList default_status_array;
    const QStringList default_time_array;
    QStringList status_array;
    QStringList time_array;
    QStringList self_define_name_array;
    QStringList self_define_time_array;
    int page_level = 0;
    QString selected_status;
    QString selected_time;
    bool is_name_customed = false;
    bool is_time_customed = false;
    QString custom_name;
    QString custom_time;
    int time_selectedRow = -1;
    QString current_status_name;
    QString current_status_end_time;
    QString custom_time_unit;
};
