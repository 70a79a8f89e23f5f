#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class PopupWindow;
class QQmlContext;

// The twelve keys both dial pads share, by pad index: 0-8 are keys 1 to 9,
// 9 is *, 10 is 0, 11 is #. The one table of what each key shows, sends and
// is typed with.
namespace PadKey {
// The key's DTMF digit; '\0' for an index outside the pad.
char digit(int index);
// Plays the key's tone in the call window, then sends its digit on the call
// in progress (none: only the tone is heard).
void press(PopupWindow* popup, int index);
// Makes the table known to a pad's QML as the context property "padKeys".
void publish(QQmlContext* context, QObject* owner);
}

// The table as a pad's QML reads it.
class PadKeyTable : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
public:
    using QObject::QObject;
    // What each key shows, in pad order.
    QStringList labels() const;
    // The character a key adds to the number; "" outside the pad.
    Q_INVOKABLE QString digitAt(int index) const;
    // The pad index of a keyboard key (Qt::Key); -1 for any other key.
    Q_INVOKABLE int indexOfKey(int key) const;
};
