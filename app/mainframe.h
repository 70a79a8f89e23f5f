#pragma once
#include "app/screencontroller.h"

#include <QByteArray>
#include <QString>

class AboutView;
class AddressDetailView;
class AddressView;
class AudioSettingView;
class ControlView;
class HistoryDetailView;
class HistoryView;
class QSettings;
class QSplitter;
class SettingData;
class SettingView;
class StatusBar;
class TermsView;

// The screen of a signed-in account: the navigation bar on the left and, to
// its right, the status strip above a splitter whose left pane holds the list
// page of the chosen tab (directory, call history, settings) and whose right
// pane holds a detail page or an empty placeholder. Every page is made on
// first use and kept; a switch only moves pages in and out of the splitter.
// The splitter's sizes are kept per list page in "default.ini".
class MainFrame : public ScreenController
{
    Q_OBJECT
public:
    enum MainPage { AddressPage = 0, HistoryPage = 1, SettingPage = 2 };

    explicit MainFrame(QQuickWidget* parent = nullptr);
    ~MainFrame() override;

    // The page shown: 0 directory, 1 call history, 2 settings.
    int MainPageIndex = AddressPage;

    void change_to_addressView();
    void change_to_historyView();
    void change_to_settingView();
    void change_2ndwindow_toEmpty();
    void change_2ndwindow_toAboutView();
    // The terms, read-only.
    void change_2ndwindow_toTermsView();
    void change_2ndwindow_toAudioSettingView();
    void change_2ndwindow_toHistoryDetail(int id);
    void change_2ndwindow_toAddressDetail(int id, bool isStaff);
    // The right pane after `list` rebuilt its rows for a refresh (a fetch
    // or a reload, which may have come from elsewhere: the transfer picker,
    // a link): `id` and `isStaff` are the list's selected entry, `listed`
    // whether the new rows hold it, `named` whether the refresh answers a
    // reload that named that entry (a page of the service asking to be shown
    // afresh, after a change saved there). The pane belongs to the list page
    // shown, so nothing happens beside another tab's list. Unless named, a
    // pane that already shows the selected entry's page, or the directory's
    // new-contact form (0, not staff), is left as it is: nothing read or
    // typed there is lost. Otherwise a listed entry's page opens (loaded
    // again when it is the one shown), and anything else gives the
    // placeholder.
    void listRefreshShows(const QWidget* list, int id, bool isStaff, bool listed, bool named);
    void saveCurSplitterSate();
    void clearSplitter();
    // Sign-out: the lists emptied, the presence picker hidden, the presence
    // forgotten and the right pane back to the placeholder.
    void handleLogout();

    // Whether a stored splitter state can be restored into the frame: two
    // panes side by side, neither of them closed.
    static bool isUsableSplitterState(const QByteArray& state);

    ControlView* controlView() const { return m_controlView; }
    StatusBar* statusBar() const { return m_statusBar; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* emptyView() const { return m_emptyView; }
    AddressView* addressView() const { return m_addressView; }
    HistoryView* historyView() const { return m_historyView; }
    SettingView* settingView() const { return m_settingView; }
    AddressDetailView* addressDetailView() const { return m_addressDetailView; }
    HistoryDetailView* historyDetailView() const { return m_historyDetailView; }
    AboutView* aboutView() const { return m_aboutView; }
    TermsView* termsView() const { return m_termsView; }
    AudioSettingView* audioSettingView() const { return m_audioSettingView; }

public Q_SLOTS:
    void slot_update_ui_appearance(bool bDark) override;

private:
    // An entry a detail page was opened on.
    struct Entry
    {
        int id = -1;
        bool isStaff = true;
        bool operator==(const Entry& o) const { return id == o.id && isStaff == o.isStaff; }
    };

    void switchPage(int index);
    // Whether `list` is the list page the frame shows.
    bool isListShown(const QWidget* list) const;
    void restoreSplitterState();
    // Puts `page` in the right pane, making it on first use.
    template <class Page> Page* showInRightPane(Page*& page);
    bool rightPaneShows(const QWidget* page) const;
    void emitAppearance();

    SettingData* m_settingData = nullptr;
    QSettings* m_defaultIni = nullptr;
    ControlView* m_controlView = nullptr;
    StatusBar* m_statusBar = nullptr;
    QSplitter* m_splitter = nullptr;
    AddressView* m_addressView = nullptr;
    AddressDetailView* m_addressDetailView = nullptr;
    HistoryView* m_historyView = nullptr;
    HistoryDetailView* m_historyDetailView = nullptr;
    QWidget* m_emptyView = nullptr;
    AboutView* m_aboutView = nullptr;
    TermsView* m_termsView = nullptr;
    AudioSettingView* m_audioSettingView = nullptr;
    SettingView* m_settingView = nullptr;
    QString m_listName; // %1 of the splitter-state key; empty before the first switch
    Entry m_addressEntry; // what the detail pages were last opened on
    Entry m_historyEntry;
};
