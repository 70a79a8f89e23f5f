#pragma once
#include "views/directory/detailwebview.h"

// The right pane's page of a directory entry: a member of staff, an external
// contact, or (id 0) the form for a new contact.
class AddressDetailView : public DetailWebView
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit AddressDetailView(QWidget* parent = nullptr, SettingData* settings = nullptr);

    void viewWillAppear(int id, bool isStaff);

protected:
    QString pageAddress(const QString& server) const override;

private:
    int m_currentId = -1;
    bool m_currentIsStaff = true;
};
