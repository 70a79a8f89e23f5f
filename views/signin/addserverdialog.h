#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the name and address of an account server to add to the picker.
class AddServerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddServerDialog(QWidget* parent = nullptr);

    QString serverName() const;
    QString serverAddress() const;

    // The address as it is stored, or an empty text when `typed` is not a
    // host name or address with an optional port. The password is sent to
    // whatever is stored, so nothing else (a user part, a scheme, a path)
    // may pass.
    static QString usableAddress(const QString& typed);

private Q_SLOTS:
    void onAccept();
    void onCancel();

private:
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
};
