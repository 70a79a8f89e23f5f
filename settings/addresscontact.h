#pragma once
// One entry of the company directory as the account server lists it.

#include <QString>
#include <QStringList>

struct AddressContact
{
    int id = 0;
    QString family_name;
    QString family_name_kana;
    QString given_name;
    QString given_name_kana;
    QStringList phone_numbers;
    QString sublabel;
    QString status;
    QString category; // "staffs" (社内) or "contacts" (社外)
};
