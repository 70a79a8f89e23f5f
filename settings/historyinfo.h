#pragma once
// One entry of the account's call history as the account server lists it.

#include <QString>

struct HistoryInfo
{
    int id = 0;
    bool answered = false;
    bool dialout = false; // an outgoing call
    QString main;
    QString secondary;
    QString startAtDate; // "yyyy/MM/dd", empty when the server's time was unreadable
    QString startAtTime; // "HH:mm:ss"
    QString lastAction;
    bool isNewContact = false; // the number may be added to the directory
};
