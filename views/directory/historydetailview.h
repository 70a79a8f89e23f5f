#pragma once
#include "views/directory/detailwebview.h"

// The right pane's page of a call-history entry.
class HistoryDetailView : public DetailWebView
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit HistoryDetailView(QWidget* parent = nullptr, SettingData* settings = nullptr);

    void viewWillAppear(int id);

protected:
    QString pageAddress(const QString& server) const override;

private:
    int m_currentId = -1;
};
